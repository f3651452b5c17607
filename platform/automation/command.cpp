/*
 * Turns one line of text into a checked command, an error message, or neither when the line is
 * blank. The first word picks the verb, and the verb decides how the rest is read: as a target
 * with text after it, as raw text, as a number, or as nothing at all. Checks that need the split
 * target and text run afterwards, and the command is handed over only once they have passed. No
 * state is kept between calls.
 */
#include "platform/automation/command.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace platform::automation {

namespace {

constexpr int kMaxFrames = 1000000;
constexpr double kMaxWait = 3600;

// Splits the first token off `rest`; the text after the single separating space stays.
bool takeToken(std::string_view& rest, std::string& token, std::string& error, bool& spaceFollowed) {
    // Quotes have no escapes, so a quoted target ends at the next quote. With `"a b" hi`, the
    // token is `a b` and the text is `hi`.
    if (!rest.empty() && rest.front() == '"') {
        auto close = rest.find('"', 1);
        if (close == std::string_view::npos) {
            error = "unterminated quote";
            return false;
        }
        token = std::string(rest.substr(1, close - 1));
        rest.remove_prefix(close + 1);
        if (!rest.empty() && rest.front() != ' ') {
            error = "expected a space after the quoted target";
            return false;
        }
    } else {
        auto sp = rest.find(' ');
        token = std::string(rest.substr(0, sp));
        rest = sp == std::string_view::npos ? std::string_view{} : rest.substr(sp);
    }
    // True even when nothing comes after the space, so `press A.b ` has an empty argument while
    // `press A.b` has none.
    spaceFollowed = !rest.empty();
    if (spaceFollowed) rest.remove_prefix(1);  // the one space before the text
    return true;
}

// Dump is left out because its target is optional; parseCommand handles that case itself. A verb
// not listed here is refused any arguments unless parseCommand has a branch for it.
bool needsTarget(Verb v) {
    switch (v) {
        case Verb::Tap:
        case Verb::ScrollTo:
        case Verb::Press:
        case Verb::Type:
        case Verb::SetText:
        case Verb::Done:
        case Verb::Get:
        case Verb::SetActive:
        case Verb::Screenshot:
        case Verb::Drag: return true;
        default: return false;
    }
}

// Matches the whole word, case included, so `Tap` is unknown. A verb missing from this table
// cannot be reached from a line.
std::optional<Verb> verbOf(std::string_view w) {
    static const std::pair<std::string_view, Verb> verbs[] = {
        {"scene", Verb::Scene},     {"frames", Verb::Frames},   {"wait", Verb::Wait},
        {"tap", Verb::Tap},         {"scrollto", Verb::ScrollTo}, {"press", Verb::Press},     {"type", Verb::Type},
        {"settext", Verb::SetText}, {"done", Verb::Done},       {"back", Verb::Back},
        {"get", Verb::Get},         {"dump", Verb::Dump},       {"setactive", Verb::SetActive},
        {"screenshot", Verb::Screenshot}, {"quit", Verb::Quit},     {"drag", Verb::Drag},
        {"link", Verb::Link},       {"opened", Verb::Opened},   {"key", Verb::Key},
        {"focus", Verb::Focus},
    };
    for (auto& [name, v] : verbs)
        if (name == w) return v;
    return std::nullopt;
}

// "DX DY [FRAMES]" after the target; the movement is spread over FRAMES steps (10 unless given).
bool parseDrag(Command& c, std::string& error) {
    std::string s = c.text;
    char* end = nullptr;
    const char* p = s.c_str();
    double dx = std::strtod(p, &end);
    bool ok = end != p;
    p = end;
    double dy = ok ? std::strtod(p, &end) : 0;
    // Written as upper bounds so that "nan" and "inf", which strtod accepts, fail here too.
    ok = ok && end != p && std::abs(dx) <= 100000 && std::abs(dy) <= 100000;
    p = end;
    long frames = 10;
    while (ok && *p == ' ') ++p;
    // Trailing spaces were skipped above, so `5 -3 ` keeps the 10 steps, while `5 -3 20` sets 20
    // and `5 -3 20x` is an error.
    if (ok && *p) {
        frames = std::strtol(p, &end, 10);
        ok = end != p && *end == '\0' && frames >= 1 && frames <= 1000;
    }
    if (!ok) {
        error = "drag needs TARGET DX DY [FRAMES], FRAMES from 1 to 1000";
        return false;
    }
    c.dx = static_cast<float>(dx);
    c.dy = static_cast<float>(dy);
    c.frames = static_cast<int>(frames);
    return true;
}

}  // namespace

Parsed parseCommand(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    std::size_t lead = line.find_first_not_of(' ');
    // Neither command nor error is set, which is what blank() tests for.
    if (lead == std::string_view::npos) return {};
    line.remove_prefix(lead);

    Parsed out;
    auto sp = line.find(' ');
    std::string_view word = line.substr(0, sp);
    std::string_view rest = sp == std::string_view::npos ? std::string_view{} : line.substr(sp + 1);
    auto verb = verbOf(word);
    if (!verb) {
        out.error = "unknown command: " + std::string(word.substr(0, 40));
        return out;
    }
    Command c;
    c.verb = *verb;

    if (*verb == Verb::Screenshot) {
        c.target = std::string(rest);  // a file name may hold spaces
        c.text = c.target;
    } else if (needsTarget(*verb) || (*verb == Verb::Dump && !rest.empty())) {
        // The token reader has already filled in the error, and out.command is still empty.
        if (!takeToken(rest, c.target, out.error, c.hasText)) return out;
        c.text = std::string(rest);
    } else if (*verb == Verb::Link) {
        c.text = std::string(rest);
        if (c.text.empty()) {
            out.error = "link needs a URL";
            return out;
        }
    } else if (*verb == Verb::Key) {
        c.text = std::string(rest);
    } else if (*verb == Verb::Frames) {
        auto r = std::from_chars(rest.data(), rest.data() + rest.size(), c.frames);
        // from_chars takes no leading space or plus sign, and the pointer check refuses leftovers,
        // so `10x` and `10 ` both fail.
        if (r.ec != std::errc() || r.ptr != rest.data() + rest.size() || c.frames < 0 || c.frames > kMaxFrames) {
            out.error = "frames needs a whole number from 0 to 1000000";
            return out;
        }
    } else if (*verb == Verb::Wait) {
        std::string s(rest);
        char* end = nullptr;
        c.seconds = s.empty() ? -1 : std::strtod(s.c_str(), &end);
        // The empty check must come first, because `end` is still null then. The negated range
        // also turns away NaN, which a plain `< 0 || > kMaxWait` would let through.
        if (s.empty() || *end != '\0' || !(c.seconds >= 0 && c.seconds <= kMaxWait)) {
            out.error = "wait needs seconds from 0 to 3600";
            return out;
        }
    } else if (!rest.empty()) {
        // A single trailing space, as in `back `, leaves the rest empty and passes.
        out.error = std::string(word) + " takes no arguments";
        return out;
    }

    // Catches a missing target, an empty pair of quotes, and a second space after the verb, which
    // makes the token empty.
    if (needsTarget(*verb) && c.target.empty()) {
        out.error = std::string(word) + " needs a target";
        return out;
    }
    if (*verb == Verb::Press) {
        auto dot = c.target.find('.');
        // Both sides of the first dot must hold something: `A.b` passes, `.b` and `A.` do not.
        if (dot == std::string::npos || dot == 0 || dot + 1 == c.target.size()) {
            out.error = "press needs Behaviour.action";
            return out;
        }
    }
    if (*verb == Verb::Drag && !parseDrag(c, out.error)) return out;
    if (*verb == Verb::SetActive) {
        // The comparison is exact, so a trailing space or a capital letter is refused.
        if (c.text != "true" && c.text != "false") {
            out.error = "setactive needs true or false";
            return out;
        }
        c.active = c.text == "true";
    }
    if ((*verb == Verb::Tap || *verb == Verb::ScrollTo || *verb == Verb::Done || *verb == Verb::Get) && !c.text.empty()) {
        out.error = std::string(word) + " takes only a target";
        return out;
    }
    out.command = std::move(c);
    return out;
}

}  // namespace platform::automation
