#pragma once
// Objects that content bundles make (a node with a ModelInstance holding .glb bytes) get the
// 3D view's own components: a Spatial at the instance's pose and a Model read from the bytes.
#include <map>
#include <memory>

namespace platform {
class Node;
}

namespace platform::pictures {
class PictureBudget;
}

namespace platform::gfx {

struct ModelData;

class BundleModels {
public:
    // Gives every bundle object under `root` that has no Model yet its Spatial and Model;
    // the models' textures are counted in `budget`, the app's picture budget.
    void adopt(Node& root, pictures::PictureBudget* budget);

private:
    // One parse per model asset while anything uses it.
    std::map<const void*, std::weak_ptr<const ModelData>> parsed_;
};

}  // namespace platform::gfx
