#pragma once
// The language scene: Persian is the one language; choosing it is remembered.
#include <string>

#include "platform/scene/behaviour.h"
#include "platform/scene/binder.h"

namespace shop {

class loadandsavescerne : public platform::Behaviour {
public:
    void bind(platform::Binder& b) override;
    void start() override;
    void FileSavefa();
};

class regien : public platform::Behaviour {
public:
    void bind(platform::Binder& b) override;
    void loadscene(const std::string& name);
};

// Opens another scene as soon as it starts; stands for the hand-over scenes whose
// content lives in "main" on this platform.
class SceneForward : public platform::Behaviour {
public:
    void bind(platform::Binder& b) override;
    void start() override;
    std::string target;
};

}  // namespace shop
