/*
 * Runs once as a coroutine that polls the shared AR session frame by frame, so waiting for an
 * installation never blocks the loop.
 */
#include "ar/SupportChecker.h"

#include <spdlog/spdlog.h>

#include "platform/ar/session/ar_session_state.h"

namespace shop {

using platform::ar::SessionState;

void SupportChecker::start() { startTask("SupportChecker", check()); }

platform::Task SupportChecker::check() {
    auto& ar = platform::ar::arSession(app());
    ar.checkAvailability();
    co_await platform::nextFrame();
    spdlog::info("AR session state after the availability check: {}", static_cast<int>(ar.state()));
    while (ar.state() == SessionState::Installing) co_await platform::nextFrame();
    if (ar.state() == SessionState::NeedsInstall) {
        spdlog::info("Installing AR provider...");
        // The returned attempt identifies this installation for the polling below.
        const auto attempt = ar.install();
        while (!ar.installDone(attempt)) co_await platform::nextFrame();
    }
    // Depends on the numeric order of SessionState: 4 logs "false", 5 logs "true".
    spdlog::info("AR supported: {}", static_cast<int>(ar.state()) > 4 ? "true" : "false");
}

}  // namespace shop
