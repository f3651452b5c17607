#include "app/presenter.h"

#include <chrono>
#include <cstdio>
#include <optional>

#include <spdlog/spdlog.h>

#include "platform/automation/automation.h"
#include "platform/automation/line_source.h"
#include "platform/desktop/front_end.h"
#include "platform/loop/app_context.h"
#include "platform/loop/frame_loop.h"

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
        }
    }

    void run(double seconds, platform::FrameLoop::Hooks more) override {
        platform::FrameLoop::Hooks hooks;
        hooks.pump = [this, pump = std::move(more.pump)] {
            if (pump && !pump()) return false;
            if (!front_.pump()) return false;
            if (automation_ && !lines_.poll(*automation_) && automation_->idle()) {
                spdlog::info("automation input ended");
                return false;
            }
            return true;
        };
        hooks.descriptors = [this, extra = std::move(more.descriptors)](std::vector<platform::WaitFd>& fds) {
            if (extra) extra(fds);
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
        hooks.longestWait = [this] { return waitsBlind_ ? kBlindWait : std::chrono::milliseconds::max(); };
        platform::FrameLoop loop(app_, std::move(hooks));
        using steady = std::chrono::steady_clock;
        const auto deadline = seconds > 0 ? steady::now() + std::chrono::duration_cast<steady::duration>(
                                                                std::chrono::duration<double>(seconds))
                                          : steady::time_point::max();
        loop.run(deadline);
    }

    void finish() override {
        if (screenshot_.empty()) return;
        auto* scene = app_.scene();
        if (!scene) return;
        front_.renderer().render(*scene);
        if (!front_.renderer().writePng(screenshot_)) {
            spdlog::error("cannot write the screenshot {}", screenshot_);
            code_ = 1;
        }
    }
    int exitCode() const override { return code_; }

private:
    // A window whose events give nothing to wait on is looked at this often.
    static constexpr std::chrono::milliseconds kBlindWait{10};
    static constexpr int kReferenceWidth = 1440;
    static constexpr int kReferenceHeight = 2560;
    platform::AppContext& app_;
    platform::desktop::FrontEnd front_;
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
