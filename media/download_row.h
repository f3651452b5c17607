#pragma once
// One row of the downloads page: what its file is doing, in Persian (not yet fetched,
// fetching with a bar, fetched, or failed with a way to try again). A row may stand for
// several files (the tracking data's two): it is fetched once all are, failed when one
// failed.
#include <string>
#include <vector>

#include "platform/scene/behaviour.h"
#include "platform/scene/binder.h"
#include "platform/scene/ui.h"

namespace shop {

class DownloadRow : public platform::Behaviour {
public:
    void bind(platform::Binder& b) override;
    void update() override;

    std::vector<std::string> ops;  // the page's fetch operations behind this row
    platform::Text* status = nullptr;
    platform::Slider* bar = nullptr;
    platform::Node* retry = nullptr;
    // What the row says while its file is absent and once it is in; the update flag's
    // row says nothing then: its answer shows elsewhere.
    std::string absentText = "دریافت نشده";
    std::string presentText = "دریافت شد";

private:
    void say(const std::string& text, platform::Color color);
};

}  // namespace shop
