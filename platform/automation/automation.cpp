/*
 * Runs text commands against the live app and answers in lines of JSON. feedLine() queues a line
 * under the mutex; step(), called between frames, takes the next one, tries the registered
 * extensions, then parseCommand(), and hands the result to start(). Commands that finish at once
 * answer from start(), while frames, wait, type and drag are kept in running_ and moved on by
 * resume() in later steps. No line leaves the queue while running_ is set, so commands never
 * overlap.
 */
#include "platform/automation/automation.h"

#include <algorithm>
#include <functional>

#include "platform/automation/node_json.h"
#include "platform/automation/reach.h"
#include "platform/automation/target.h"
#include "platform/links/browser.h"
#include "platform/links/link_hub.h"
#include "platform/loop/app_context.h"
#include "platform/render/input_router.h"
#include "platform/render/renderer.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/keyboard_focus.h"
#include "platform/scene/scene.h"
#include "platform/scene/ui.h"
#include "platform/util/utf8.h"

namespace platform::automation {

namespace {

constexpr std::size_t kMaxBacklog = 10000;
constexpr std::size_t kMaxLine = 1 << 20;

// Code points one by one, as a keyboard sends them.
std::vector<std::string> splitCharacters(const std::string& s) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < s.size();) {
        std::size_t n = utf8::sequenceLength(s, i);
        out.push_back(s.substr(i, n));
        i += n;
    }
    return out;
}

}  // namespace

Automation::Automation(Emit emit, render::Renderer* renderer) : emit_(std::move(emit)), renderer_(renderer) {}

void Automation::feedLine(std::string line) {
    {
        std::lock_guard lock(mutex_);
        if (lines_.size() < kMaxBacklog && line.size() <= kMaxLine) {
            lines_.push_back(std::move(line));
            return;
        }
    }
    // Reached only when the line was refused, so it has not been moved from and its size can still
    // be read. The lock is released by now, so emit_ runs outside it; this answer can come before
    // those of lines already waiting.
    fail(line.size() > kMaxLine ? "line too long" : "too many commands waiting");
}

bool Automation::idle() const {
    std::lock_guard lock(mutex_);
    return lines_.empty() && !running_;
}

void Automation::answer(nlohmann::json j) {
    // answer({}) passes a null value, which this assignment turns into an object, so it prints as
    // {"ok":true}.
    if (!j.contains("ok")) j["ok"] = true;
    // Texts from the scene may hold broken UTF-8; the answer must still be one valid line.
    emit_(j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

void Automation::fail(const std::string& error) { answer({{"ok", false}, {"error", error}}); }

// One call starts at most one command or moves the running one on; blank lines are skipped without
// an answer. The lock covers only taking the line, so feedLine() can add to the queue while a
// command runs.
void Automation::step(AppContext& app) {
    if (running_) {
        resume(app);
        return;
    }
    while (true) {
        std::string line;
        {
            std::lock_guard lock(mutex_);
            if (lines_.empty()) return;
            line = std::move(lines_.front());
            lines_.pop_front();
        }
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
        // For "foo a b" the word is "foo" and the arguments are "a b"; a line without a space is
        // all word. Extensions are looked up first, so one that shares a built-in command's name
        // wins.
        auto word = line.substr(0, line.find(' '));
        if (auto ext = extensions_.find(word); ext != extensions_.end()) {
            auto args = word.size() < line.size() ? line.substr(word.size() + 1) : std::string();
            nlohmann::json j = ext->second(app, args);
            // answer() adds a key, which throws on a value that is neither an object nor null, so
            // other results are replaced by an empty object.
            if (!j.is_object()) j = nlohmann::json::object();
            answer(std::move(j));
            return;
        }
        Parsed p = parseCommand(line);
        if (p.blank()) continue;
        if (!p.command) {
            fail(p.error);
            return;
        }
        start(app, *p.command);
        return;
    }
}

// Works in three stages: verbs that need no scene, verbs that need one, and verbs that act on a
// node found by its target. A new verb belongs in the stage that has what it uses; those the first
// switch does not handle leave through its default and reach the third.
void Automation::start(AppContext& app, const Command& c) {
    if (c.verb == Verb::Quit) {
        app.quit();
        answer({});
        return;
    }
    if (c.verb == Verb::Frames) {
        // resume() counts down before it compares, so zero frames would wait for one; it is
        // answered here instead. With 3, the third later step answers.
        if (c.frames == 0) return answer({{"frames", 0}});
        running_.emplace();
        running_->command = c;
        running_->framesLeft = c.frames;
        return;
    }
    if (c.verb == Verb::Wait) {
        running_.emplace();
        running_->command = c;
        // The steady clock is not moved by changes to the system time. The wait ends at the first
        // step at or after this moment, so it can last up to a frame longer than asked.
        running_->until = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(c.seconds));
        return;
    }
    if (c.verb == Verb::Link) return answer({{"accepted", linksOf(app).activate(c.text)}});
    if (c.verb == Verb::Opened) return answer({{"opened", browserOf(app).opened()}});
    if (c.verb == Verb::Back) {
        app.pressBack();
        return answer({});
    }
    if (c.verb == Verb::Key) {
        // The keys the window turns into the app's keyboard events, by name.
        static const std::pair<std::string_view, KeyEvent::Kind> keys[] = {
            {"tab", KeyEvent::Kind::Next},      {"shift+tab", KeyEvent::Kind::Previous},
            {"enter", KeyEvent::Kind::Done},    {"space", KeyEvent::Kind::Activate},
            {"backspace", KeyEvent::Kind::Backspace}, {"escape", KeyEvent::Kind::Back},
            {"left", KeyEvent::Kind::Left},     {"right", KeyEvent::Kind::Right},
        };
        for (auto& [name, kind] : keys)
            if (c.text == name) {
                app.pushKey({kind, {}});
                return answer({});
            }
        return fail("key needs tab, shift+tab, enter, space, backspace, escape, left or right");
    }
    Scene* scene = app.scene();
    if (!scene) return fail("no scene");
    switch (c.verb) {
        case Verb::Scene: return answer({{"scene", scene->name()}});
        case Verb::Focus: {
            // The control the keyboard's ring is on: the one shown node marked so.
            std::function<const Node*(const Node&)> find = [&](const Node& n) -> const Node* {
                // An inactive node ends the search for its whole subtree, so a ring left on inside
                // a hidden part is not reported.
                if (!n.activeSelf()) return nullptr;
                if (auto* ring = n.get<KeyboardFocus>(); ring && ring->on) return &n;
                for (auto& k : n.children())
                    if (const Node* f = find(*k)) return f;
                return nullptr;
            };
            const Node* f = find(scene->root());
            return answer({{"path", f ? nlohmann::json(f->path()) : nlohmann::json(nullptr)}});
        }
        case Verb::Press: {
            // "Cart.checkout" splits at the first dot into class "Cart" and action "checkout".
            auto dot = c.target.find('.');
            std::string cls = c.target.substr(0, dot), action = c.target.substr(dot + 1);
            Behaviour* b = scene->behaviourByClass(cls);
            if (!b) return fail("no behaviour " + cls + " in scene " + scene->name());
            if (!b->hasAction(action)) return fail("no action " + c.target);
            b->invoke(action, c.text);
            return answer({});
        }
        case Verb::Dump: {
            Node* n = &scene->root();
            std::string error;
            if (!c.target.empty() && !(n = resolveTarget(*scene, c.target, error))) return fail(error);
            return answer({{"tree", dumpTree(*n)}});
        }
        case Verb::Screenshot: {
            // A registered writer takes the place of the renderer and reports the size itself.
            // Without one the scene is drawn anew, so that the file shows its present state.
            if (screenshotWriter_) {
                int w = 0, h = 0;
                if (!screenshotWriter_(c.text, w, h)) return fail("could not write " + c.text);
                return answer({{"file", c.text}, {"width", w}, {"height", h}});
            }
            if (!renderer_) return fail("no renderer");
            renderer_->render(*scene);
            if (!renderer_->writePng(c.text)) return fail("could not write " + c.text);
            return answer({{"file", c.text}, {"width", renderer_->width()}, {"height", renderer_->height()}});
        }
        default: break;
    }

    std::string error;
    Node* n = resolveTarget(*scene, c.target, error);
    if (!n) return fail(error);
    switch (c.verb) {
        case Verb::Get: return answer(describeNode(*n));
        case Verb::SetActive:
            n->setActive(c.active);
            return answer({});
        case Verb::Tap: {
            if (!n->shown()) return fail(c.target + " is not shown");
            Reach reach = tapReach(scene->root(), *n, c.target);
            if (!reach.ok) return fail(reach.error);
            app.pushPointer({PointerEvent::Kind::Down, 0, reach.at});
            app.pushPointer({PointerEvent::Kind::Up, 0, reach.at});
            return answer({{"x", reach.at.x}, {"y", reach.at.y}});
        }
        case Verb::ScrollTo: {
            if (!n->shown()) return fail(c.target + " is not shown");
            Reach reach = scrollIntoView(scene->root(), *n, c.target);
            if (!reach.ok) return fail(reach.error);
            return answer({{"x", reach.at.x}, {"y", reach.at.y}});
        }
        case Verb::Drag: {
            if (!n->shown()) return fail(c.target + " is not shown");
            auto layout = render::computeLayout(scene->root());
            const render::PlacedNode* p = layout.find(n);
            if (!p) return fail(c.target + " is not shown");
            Running r;
            r.command = c;
            r.from = p->center();
            // The press goes out now at the node's centre; the moves and the release follow from
            // resume(). The start point is kept, so the path stays the same even if the node moves
            // during the drag.
            app.pushPointer({PointerEvent::Kind::Down, 0, r.from});
            running_ = std::move(r);
            return;
        }
        case Verb::SetText: {
            if (auto* f = n->get<InputField>()) {
                f->setText(c.text);
                return answer({});
            }
            if (auto* t = n->get<Text>()) {
                t->set(c.text);
                return answer({});
            }
            return fail(c.target + " holds no text");
        }
        case Verb::Done: {
            auto* f = n->get<InputField>();
            if (!f) return fail(c.target + " is not an input field");
            f->submit();
            return answer({});
        }
        case Verb::Type: {
            auto* f = n->get<InputField>();
            if (!f) return fail(c.target + " is not an input field");
            if (!n->shown()) return fail(c.target + " is not shown");
            // Another focused field is blurred first, so that two fields do not hold the focus
            // together.
            if (InputField* other = render::InputRouter::focusedField(scene->root()); other && other != f) other->blur();
            f->focus();
            Running r;
            r.command = c;
            r.pending = splitCharacters(c.text);
            // Reversed so that resume() can take the next character from the back: "abc" is kept
            // as c, b, a. Empty text must be answered here, because resume() calls back() on the
            // list.
            std::reverse(r.pending.begin(), r.pending.end());
            if (r.pending.empty()) return answer({});
            running_ = std::move(r);
            resume(app);  // the first character goes with the next frame
            return;
        }
        default: return fail("unhandled command");
    }
}

// Expects running_ to be set. `r` refers into it, so each branch that answers copies what it needs
// before reset().
void Automation::resume(AppContext& app) {
    Running& r = *running_;
    switch (r.command.verb) {
        case Verb::Frames:
            // Called between frames: each call after the start means one more frame ran.
            if (--r.framesLeft <= 0) {
                int n = r.command.frames;
                running_.reset();
                answer({{"frames", n}});
            }
            return;
        case Verb::Wait:
            if (std::chrono::steady_clock::now() >= r.until) {
                running_.reset();
                answer({});
            }
            return;
        case Verb::Type:
            // The answer waits one step after the last character, so that a frame can take it in.
            // For "ab", start() sends a, the next step sends b, and the one after answers.
            if (r.answerNext) {
                std::string typed = r.command.text;
                running_.reset();
                answer({{"typed", typed}});
                return;
            }
            app.pushKey({KeyEvent::Kind::Text, r.pending.back()});
            r.pending.pop_back();
            if (r.pending.empty()) r.answerNext = true;
            return;
        case Verb::Drag: {
            // One move per frame after the press, then the release, then the answer.
            const Command& c = r.command;
            // With dx 100 and 4 frames the moves land 25, 50, 75 and 100 from the start, the fifth
            // step releases there and the sixth answers. With 0 frames the first step releases,
            // and the division is never reached.
            if (r.step < c.frames) {
                ++r.step;
                float f = static_cast<float>(r.step) / static_cast<float>(c.frames);
                app.pushPointer({PointerEvent::Kind::Move, 0, r.from + Vec2{c.dx, c.dy} * f});
            } else if (r.step == c.frames) {
                ++r.step;
                app.pushPointer({PointerEvent::Kind::Up, 0, r.from + Vec2{c.dx, c.dy}});
            } else {
                Vec2 from = r.from;
                running_.reset();
                answer({{"x", from.x}, {"y", from.y}});
            }
            return;
        }
        default: running_.reset(); return;
    }
}

}  // namespace platform::automation
