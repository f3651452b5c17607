// Opening addresses outside the app: only web addresses, and never through a shell.
#include "platform/links/browser.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace platform {
namespace {

namespace fs = std::filesystem;

TEST(WebAddress, HttpAndHttpsWithAHostOnly) {
    for (const char* good : {"https://shop.example/go_bank/abc/1", "http://127.0.0.1:8080/", "HTTPS://Shop.Example"})
        EXPECT_TRUE(isWebAddress(good)) << good;
    for (const char* bad : {"", "file:///etc/passwd", "javascript:alert(1)", "kitshop://open?main", "https://",
                            "http:///path", "https://a b", "https://a\nb", "ftp://shop.example/", " https://a",
                            "-https://a", "mailto:x@y"})
        EXPECT_FALSE(isWebAddress(bad)) << bad;
    // The address is well formed, so its length of 9010 characters is the only thing that can have
    // it refused.
    EXPECT_FALSE(isWebAddress("https://a/" + std::string(9000, 'x')));
}

TEST(RecordingBrowser, KeepsWhatItWasHandedAndRefusesTheRest) {
    RecordingBrowser b;
    EXPECT_TRUE(b.open("https://shop.example/1"));
    EXPECT_FALSE(b.open("file:///etc/passwd"));
    // A refused address is recorded too. What opened() holds is what was asked for, so only the
    // result of open() tells whether it was accepted.
    EXPECT_EQ(b.opened(), (std::vector<std::string>{"https://shop.example/1", "file:///etc/passwd"}));
}

TEST(DesktopBrowser, TheOpenerGetsTheAddressAsOneArgumentWithNoShell) {
    fs::path dir = fs::temp_directory_path() / ("browser-test-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::path out = dir / "args.txt";
    fs::path opener = dir / "opener";
    // Writes each argument on its own line: a shell would have split or run the address.
    std::ofstream(opener) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" << out.string() << "'; done\n";
    fs::permissions(opener, fs::perms::owner_all);
    DesktopBrowser b(opener.string());
    // To a shell, the ampersand and semicolon would end a command and the $(...) and backticks
    // would run one. ${IFS} stands where touch needs a space, because a real space would make
    // isWebAddress() refuse the address before the opener saw it.
    const std::string address = "https://shop.example/a?x=1&y=$(touch${IFS}" + (dir / "pwned").string() + ");z`id`";
    ASSERT_TRUE(b.open(address));
    EXPECT_FALSE(b.open("file:///etc/passwd"));
    // The opener is a separate process that may write after open() has returned, so the test waits
    // up to 100 times 20 ms, two seconds in all.
    for (int i = 0; i < 100 && !fs::exists(out); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The file exists from the moment the script opens it, which is before its text is there; the
    // pause also lets further lines arrive if there are more arguments.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ifstream in(out);
    std::string line, all;
    int lines = 0;
    while (std::getline(in, line)) ++lines, all = line;
    EXPECT_EQ(lines, 1);
    EXPECT_EQ(all, address);
    EXPECT_FALSE(fs::exists(dir / "pwned"));
    // The address is good here, so the refusal comes from an opener that cannot be started.
    DesktopBrowser missing((dir / "no-such-opener").string());
    EXPECT_FALSE(missing.open("https://shop.example/"));
    fs::remove_all(dir);
}

}  // namespace
}  // namespace platform
