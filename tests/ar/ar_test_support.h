/*
 * Gives the AR tests their common ground. ArFixture runs the app over the test scenes and looks up
 * behaviours and texts in the open one, while LogCapture swaps spdlog's process-wide default
 * logger for one that writes to a string. The product bundle is built once and shared by the tests
 * of a program.
 */
#pragma once
// What the AR tests share: an app over the small scenes of this folder, log capture,
// and the demo shop's real AR bundles packed by the bundle tool.
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <sstream>
#include <string>

#include "platform/ar/session/ar_session_state.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/scene.h"
#include "platform/scene/ui.h"
#include "seed/bundle.h"
#include "tests/support/app_fixture.h"

namespace ar_test {

inline const char* const kScenes = AR_TEST_ASSETS;

// Everything logged while it lives.
class LogCapture {
public:
    LogCapture() : previous_(spdlog::default_logger()) {
        auto logger = std::make_shared<spdlog::logger>("capture", std::make_shared<spdlog::sinks::ostream_sink_st>(text_));
        logger->set_level(spdlog::level::debug);
        spdlog::set_default_logger(logger);
    }
    // Runs before the members are destroyed, so the default logger no longer writes to text_ when
    // that goes. Nested captures must end in reverse order.
    ~LogCapture() { spdlog::set_default_logger(previous_); }
    std::string text() const { return text_.str(); }
    bool has(const std::string& s) const { return text().find(s) != std::string::npos; }
    std::size_t count(const std::string& s) const {
        std::size_t n = 0;
        const std::string t = text();
        // Moving on by one character also counts overlapping matches: "aa" is found twice in
        // "aaa".
        for (auto at = t.find(s); at != std::string::npos; at = t.find(s, at + 1)) ++n;
        return n;
    }

private:
    std::ostringstream text_;
    std::shared_ptr<spdlog::logger> previous_;
};

struct ArFixture {
    testing_support::AppFixture f{kScenes};

    template <class T>
    T& controller(const char* cls) {
        // A missing behaviour and one of another type both give null here, and so the same
        // exception.
        auto* b = dynamic_cast<T*>(f.app->scene()->behaviourByClass(cls));
        if (!b) throw std::logic_error(std::string("no ") + cls + " in scene " + f.sceneName());
        return *b;
    }
    platform::ar::ArSessionService& ar() { return platform::ar::arSession(*f.app); }
    std::string text(const std::string& path) { return f.node(path)->get<platform::Text>()->text; }
};

inline const shop::seed::Bundle& productBundle() {
    static const shop::seed::Bundle b = shop::seed::makeProductBundle("کیت آزمایشی", {40, 30, 15});
    return b;
}

}  // namespace ar_test
