/*
 * Walks a node tree and gives each node that carries a bundle's model instance what the 3D view
 * draws from, parsing an asset's bytes only when no Model still holds an earlier result.
 */
#include "platform/gfx/bundle_models.h"

#include <vector>

#include <spdlog/spdlog.h>

#include "platform/bundles/bundle.h"
#include "platform/gfx/model_data.h"
#include "platform/gfx/spatial.h"
#include "platform/scene/node.h"

namespace platform::gfx {

void BundleModels::adopt(Node& root, pictures::PictureBudget* budget) {
    std::vector<Node*> stack{&root};
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        for (auto& c : n->children()) stack.push_back(c.get());
        auto* inst = n->get<bundles::ModelInstance>();
        if (!inst || !inst->model || n->get<Model>()) continue;
        auto& spatial = n->get<Spatial>() ? *n->get<Spatial>() : n->add<Spatial>();
        spatial.position = {inst->position[0], inst->position[1], inst->position[2]};
        // The instance keeps its quaternion as x, y, z, w; glm's constructor takes w first, so
        // index 3 leads.
        spatial.rotation = glm::quat(inst->rotation[3], inst->rotation[0], inst->rotation[1], inst->rotation[2]);
        auto& model = n->add<Model>();
        model.file = inst->model->name;
        auto& slot = parsed_[inst->model.get()];
        model.data = slot.lock();
        if (!model.data) {
            std::string error;
            const auto& bytes = inst->model->data;
            model.data = loadModelFromMemory(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), model.file, error, budget);
            // The Model stays on the node with null data, so a later call skips this node and does
            // not warn again.
            if (!model.data) spdlog::warn("bundle model {} cannot be drawn: {}", model.file, error);
            slot = model.data;
        }
    }
    // A failed parse leaves an expired entry too.
    std::erase_if(parsed_, [](const auto& e) { return e.second.expired(); });
}

}  // namespace platform::gfx
