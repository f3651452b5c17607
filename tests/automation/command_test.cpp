/*
 * Feeds single lines to parseCommand and checks the Parsed that comes back, which holds either a
 * command or an error text. The first test walks a table of accepted lines, then probes the fields
 * the table has no column for, such as frames, seconds and hasText. The second covers malformed
 * lines, blank ones and one oversized word. The calls share no state, so cases can be added in any
 * order.
 */
#include "platform/automation/command.h"

#include <gtest/gtest.h>

namespace platform::automation {
namespace {

// An empty target or text here is still compared, so it means the parser must leave that field
// empty. For screenshot the path is expected in both fields.
struct Good {
    const char* line;
    Verb verb;
    const char* target;
    const char* text;
};

TEST(CommandParser, ReadsEveryVerbAndKeepsTextVerbatim) {
    const Good cases[] = {
        {"scene", Verb::Scene, "", ""},
        {"back\r", Verb::Back, "", ""},
        {"quit", Verb::Quit, "", ""},
        {"tap canvas/tabs/home", Verb::Tap, "canvas/tabs/home", ""},
        {"tap click.favoriteobj/2/0", Verb::Tap, "click.favoriteobj/2/0", ""},
        {"scrollto canvas/content/list/grid/7", Verb::ScrollTo, "canvas/content/list/grid/7", ""},
        {"press image.showall 1", Verb::Press, "image.showall", "1"},
        {"press image.reloadscene", Verb::Press, "image.reloadscene", ""},
        {"type Login.phoneinputfield 0912 345", Verb::Type, "Login.phoneinputfield", "0912 345"},
        {"type a/b  two leading", Verb::Type, "a/b", " two leading"},
        {"settext a/b ", Verb::SetText, "a/b", ""},
        {"settext a/b سلام دنیا", Verb::SetText, "a/b", "سلام دنیا"},
        {"type \"canvas/Image (1)\" x", Verb::Type, "canvas/Image (1)", "x"},
        {"done a/b", Verb::Done, "a/b", ""},
        {"get canvas", Verb::Get, "canvas", ""},
        {"dump", Verb::Dump, "", ""},
        {"dump canvas/tabs", Verb::Dump, "canvas/tabs", ""},
        {"screenshot /tmp/my shot.png", Verb::Screenshot, "/tmp/my shot.png", "/tmp/my shot.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        Parsed p = parseCommand(c.line);
        // ASSERT leaves the test here on a refusal, because the checks below dereference
        // p.command.
        ASSERT_TRUE(p.command) << p.error;
        EXPECT_EQ(p.command->verb, c.verb);
        EXPECT_EQ(p.command->target, c.target);
        EXPECT_EQ(p.command->text, c.text);
    }
    // The text is empty in both cases; hasText alone tells a missing argument from an empty one
    // after a trailing space.
    EXPECT_TRUE(parseCommand("press a.b").command->hasText == false);
    EXPECT_TRUE(parseCommand("press a.b ").command->hasText);
    EXPECT_EQ(parseCommand("frames 12").command->frames, 12);
    EXPECT_DOUBLE_EQ(parseCommand("wait 0.25").command->seconds, 0.25);
    EXPECT_TRUE(parseCommand("setactive a/b true").command->active);
    EXPECT_FALSE(parseCommand("setactive a/b false").command->active);
    auto drag = parseCommand("drag canvas/navobj 300 -12.5 4").command;
    ASSERT_TRUE(drag);
    EXPECT_EQ(drag->verb, Verb::Drag);
    EXPECT_EQ(drag->target, "canvas/navobj");
    EXPECT_FLOAT_EQ(drag->dx, 300);
    EXPECT_FLOAT_EQ(drag->dy, -12.5f);
    EXPECT_EQ(drag->frames, 4);
    EXPECT_EQ(parseCommand("drag a 1 2").command->frames, 10) << "ten steps unless told";
    // The question marks and the later space belong to the address, so the whole rest of the line
    // lands in text.
    auto link = parseCommand("link kitshop://open?main?x y").command;
    ASSERT_TRUE(link);
    EXPECT_EQ(link->verb, Verb::Link);
    EXPECT_EQ(link->text, "kitshop://open?main?x y");
    EXPECT_EQ(parseCommand("opened").command->verb, Verb::Opened);
}

TEST(CommandParser, RefusesMalformedLinesWithAReason) {
    // Several entries sit just outside a limit: drag takes 4 steps above but refuses 0 and 1001.
    // The nan entry matters because NaN compares false with both bounds of a plain range check.
    const char* bad[] = {
        "jump",          "tap",          "tap a b",       "scrollto",       "scrollto a b",       "frames",         "frames -1",      "frames 2x",
        "frames 99999999999", "wait",    "wait soon",     "wait -1",        "wait 1e9",       "press noaction",
        "press .x",      "press x.",     "setactive a",   "setactive a yes", "type \"unclosed x", "get a b",
        "screenshot",    "scene now",    "back please",   "wait nan",
        "drag",          "drag a",       "drag a 1",      "drag a x 2",     "drag a 1 2 0",   "drag a 1 2 3 4",
        "drag a 1 2 1001", "link",       "opened now",
    };
    for (const char* line : bad) {
        Parsed p = parseCommand(line);
        EXPECT_FALSE(p.command) << line;
        EXPECT_FALSE(p.error.empty()) << line;
    }
    // Blank input has its own answer, blank(), so a caller can skip such lines without treating
    // them as bad commands.
    EXPECT_TRUE(parseCommand("").blank());
    EXPECT_TRUE(parseCommand("   \r").blank());
    // A long run of junk is refused quickly and its echo stays short.
    Parsed junk = parseCommand(std::string(100000, 'z'));
    EXPECT_LT(junk.error.size(), 100u);
}

}  // namespace
}  // namespace platform::automation
