#pragma once
// The named panel animations of the camera and landmark screens: each operation, bound
// to a control, shows or hides a few objects and plays a named state on an animator.
// The states themselves are written in the scene file.
#include <string>

#include "platform/scene/behaviour.h"
#include "platform/scene/binder.h"

namespace platform {
struct Animator;
}

namespace shop {

class anim : public platform::Behaviour {
public:
    void bind(platform::Binder& b) override;

    void an();
    void men();
    void gg();
    void keshomenu();
    void settinganim();
    void settinganimback();
    void opengo();
    void closeback();
    void openimage();
    void closebackimage();
    void fullback();
    void backback();
    void atashk();
    void atashkclose();
    void replyanim();
    void forwardb();
    void forw();

    platform::Animator *ani = nullptr, *menu = nullptr, *camerasettingg = nullptr, *kesho = nullptr,
                       *open = nullptr, *close = nullptr, *openom = nullptr, *closeim = nullptr,
                       *menufullback = nullptr, *settingfull = nullptr, *atash = nullptr;
    platform::Animator* a = nullptr;  // the single-clip animation
    platform::Node *ruru = nullptr, *saqabutton = nullptr, *atashkadeh = nullptr, *pause = nullptr,
                   *reply = nullptr, *forward = nullptr, *back = nullptr, *camerasetting = nullptr,
                   *settingbutten = nullptr, *settingoffbotten = nullptr;
};

}  // namespace shop
