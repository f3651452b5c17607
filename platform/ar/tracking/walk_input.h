#pragma once
// How the customer moves the simulated phone on a desktop since the last frame: held
// keys as directions (-1..1) and a right-button drag in window pixels.
namespace platform::ar {

struct WalkInput {
    float forward = 0, right = 0, up = 0;  // held keys
    float lookX = 0, lookY = 0;            // drag pixels since the last frame
    void clearLook() { lookX = lookY = 0; }
};

}  // namespace platform::ar
