#include "app/presenter.h"

#include <chrono>
#include <filesystem>
#include <cstdio>
#include <optional>

#include <spdlog/spdlog.h>

#include "app/paths.h"
#include "app/spatial_commands.h"
#include "platform/accessibility/accessibility.h"
#include "platform/automation/automation.h"
#include "platform/automation/line_source.h"
#include "platform/desktop/front_end.h"
#include "platform/loop/app_context.h"
#include "platform/loop/frame_loop.h"

namespace shop {

namespace {

constexpr int kReferenceWidth = 1440;
constexpr int kReferenceHeight = 2560;

// The installed icon (share/icons beside share/shopclient/assets), else the build's.
std::filesystem::path windowIcon(const std::filesystem::path& assets) {
    std::error_code ec;
    auto installed = assets.parent_path().parent_path() / "icons/hicolor/128x128/apps/org.kitshop.shopclient.png";
    if (std::filesystem::exists(installed, ec)) return installed;
    if (std::filesystem::exists(SHOP_BUILD_ICON, ec)) return SHOP_BUILD_ICON;
    return {};
}

platform::desktop::WindowOptions windowOptions(const AppOptions& o, platform::AppContext& app) {
    platform::desktop::WindowOptions w;
    w.sizeGiven = o.width > 0 && o.height > 0;
    w.width = o.width > 0 ? o.width : (o.headless ? kReferenceWidth : 540);
    w.height = o.height > 0 ? o.height : (o.headless ? kReferenceHeight : 960);
    w.title = SHOP_WINDOW_TITLE;
    if (!o.headless) {
        w.icon = windowIcon(app.assetsDir());
        w.placeFile = configFolder(o.dataDir) / "window.json";
    }
    return w;
}

// The window (or memory, headless), the automation channel and the final screenshot.
class FrontPresenter : public Presenter {
public:
    FrontPresenter(const AppOptions& o, platform::AppContext& app)
        : app_(app),
          front_(app, o.headless, windowOptions(o, app)),
          screenshot_(o.screenshot) {
        // A screen reader reads the window; headless there is nothing to read.
        if (front_.windowed()) a11y_ = platform::accessibility::startBridge(app, front_.router(), SHOP_WINDOW_TITLE);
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

    void run(double seconds, platform::FrameLoop::Hooks more) override {
        platform::FrameLoop::Hooks hooks;
        hooks.pump = [this, pump = std::move(more.pump)] {
            if (pump && !pump()) return false;
            if (a11y_) a11y_->pump();
            if (!front_.pump()) return false;
            if (automation_ && !lines_.poll(*automation_) && automation_->idle()) {
                spdlog::info("automation input ended");
                return false;
            }
            return true;
        };
        hooks.descriptors = [this, extra = std::move(more.descriptors)](std::vector<platform::WaitFd>& fds) {
            if (extra) extra(fds);
            if (a11y_) a11y_->descriptors(fds);
            if (automation_ && !lines_.ended()) fds.push_back({lines_.fd()});
            waitsBlind_ = !front_.descriptors(fds);
        };
        // A command in progress spans frames (frames, wait, type); a window that was
        // uncovered shows its frame again.
        hooks.wantsFrames = [this] { return (automation_ && !automation_->idle()) || front_.wantsFrame(); };
        // Commands run right after a frame, so what they read includes everything up to
        // it: a completion step that ran between frames has had its frame (updates, the
        // drawing, a scene switch) before a command looks.
        hooks.afterFrame = [this] {
            if (automation_) automation_->step(app_);
            return !app_.quitRequested();
        };
        hooks.longestWait = [this] {
            auto most = waitsBlind_ ? kBlindWait : std::chrono::milliseconds::max();
            return a11y_ ? std::min(most, a11y_->longestWait()) : most;
        };
        platform::FrameLoop loop(app_, std::move(hooks));
        using steady = std::chrono::steady_clock;
        const auto deadline = seconds > 0 ? steady::now() + std::chrono::duration_cast<steady::duration>(
                                                                std::chrono::duration<double>(seconds))
                                          : steady::time_point::max();
        loop.run(deadline);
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
    // A window whose events give nothing to wait on is looked at this often.
    static constexpr std::chrono::milliseconds kBlindWait{10};
    platform::AppContext& app_;
    platform::desktop::FrontEnd front_;
    std::unique_ptr<platform::accessibility::Bridge> a11y_;
    std::optional<platform::automation::Automation> automation_;
    platform::automation::LineSource lines_{0};
    std::string screenshot_;
    int code_ = 0;
    bool waitsBlind_ = false;
};

}  // namespace

std::unique_ptr<Presenter> makePresenter(const AppOptions& options, platform::AppContext& app) {
    return std::make_unique<FrontPresenter>(options, app);
}

}  // namespace shop
