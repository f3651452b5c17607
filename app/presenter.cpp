#include "app/presenter.h"

#include <cstdio>
#include <optional>

#include <spdlog/spdlog.h>

#include "app/spatial_commands.h"
#include "platform/automation/automation.h"
#include "platform/automation/line_source.h"
#include "platform/desktop/front_end.h"
#include "platform/loop/app_context.h"

namespace shop {

namespace {

// The window (or memory, headless), the automation channel and the final screenshot.
class FrontPresenter : public Presenter {
public:
    FrontPresenter(const AppOptions& o, platform::AppContext& app)
        : app_(app),
          front_(app, o.headless, o.width > 0 ? o.width : (o.headless ? kReferenceWidth : 540),
                 o.height > 0 ? o.height : (o.headless ? kReferenceHeight : 960)),
          screenshot_(o.screenshot) {
        if (o.automation) {
            automation_.emplace(
                [](const std::string& line) {
                    std::fwrite(line.data(), 1, line.size(), stdout);
                    std::fputc('\n', stdout);
                    std::fflush(stdout);
                },
                &front_.renderer());
            automation_->setScreenshotWriter([this](const std::string& path, int& w, int& h) {
                w = front_.frame().width();
                h = front_.frame().height();
                return front_.writeScreenshot(path);
            });
            addSpatialCommands(*automation_);
        }
    }

    bool beforeFrame() override {
        if (automation_) {
            if (!lines_.poll(*automation_) && automation_->idle()) {
                spdlog::info("automation input ended");
                return false;
            }
            automation_->step(app_);
            if (app_.quitRequested()) return false;
        }
        return front_.beforeFrame();
    }

    void finish() override {
        if (screenshot_.empty()) return;
        if (!app_.scene()) return;
        if (!front_.writeScreenshot(screenshot_)) {
            spdlog::error("cannot write the screenshot {}", screenshot_);
            code_ = 1;
        }
    }
    int exitCode() const override { return code_; }

private:
    static constexpr int kReferenceWidth = 1440;
    static constexpr int kReferenceHeight = 2560;
    platform::AppContext& app_;
    platform::desktop::FrontEnd front_;
    std::optional<platform::automation::Automation> automation_;
    platform::automation::LineSource lines_{0};
    std::string screenshot_;
    int code_ = 0;
};

}  // namespace

std::unique_ptr<Presenter> makePresenter(const AppOptions& options, platform::AppContext& app) {
    return std::make_unique<FrontPresenter>(options, app);
}

}  // namespace shop
