#pragma once
// Takes a picture of the AR view without the interface and the placement indicator, and
// stores it in the gallery album named after the app.
#include <ctime>
#include <functional>
#include <string>

#include "platform/scene/behaviour.h"

namespace shop {

class ScreenshotTaker : public platform::Behaviour {
public:
    void bind(platform::Binder& b) override;

    void CaptureScreenshot();
    platform::Task timecal();
    platform::Task TakeScreenshotAndSave();

    // "<product> Captures" and "<product>_Capture{0}_yyyy-MM-dd_HH-mm-ss.png".
    static std::string albumName(const std::string& product);
    static std::string fileName(const std::string& product, std::time_t when);
    std::string productName() const;

    platform::Node* canvas = nullptr;
    platform::Node* placement = nullptr;
    std::function<std::time_t()> now = [] { return std::time(nullptr); };
};

}  // namespace shop
