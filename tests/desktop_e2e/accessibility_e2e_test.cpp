// The app as a screen reader meets it: on the AT-SPI bus of a session bus of the test's
// own, in a window on a virtual display of its own, driven only through the accessibility
// interfaces (python3-pyatspi, as screen readers use them) from the account tab to a
// login the shop accepts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/live_shop.h"
#include "tests/support/virtual_display.h"

using namespace testing_support;

namespace {

std::string readAll(const std::filesystem::path& p) {
    std::ifstream in(p);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::string quoted(const std::string& s) { return "'" + s + "'"; }  // no quotes in what is passed

TEST(AtSpi, AScreenReaderFindsTheLoginFormFillsItAndLogsIn) {
    if (std::system("command -v dbus-run-session >/dev/null && /usr/bin/python3 -c 'import pyatspi' 2>/dev/null") != 0)
        GTEST_SKIP() << "dbus-run-session and python3-pyatspi are needed (scripts/install-deps.sh --tests)";
    auto dir = std::filesystem::temp_directory_path() / ("shop-atspi-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    VirtualDisplay display;
    ASSERT_TRUE(display.start(1366, 768));
    LiveShop shop(dir / "shop");
    ASSERT_TRUE(shop.start());
    const std::string phone = "09127654321", password = "Secret-42x";
    ASSERT_FALSE(shop.registerCustomer(phone, password).empty());

    const auto log = dir / "reader.log";
    std::string command = "dbus-run-session -- /usr/bin/python3 " + quoted(SHOP_ATSPI_SCRIPT) + " " +
                          quoted(SHOP_WINDOW_TITLE) + " " + phone + " " + quoted(password) + " -- " +
                          builtProgram("shopclient").string() + " --automation --server " + shop.baseUrl() +
                          " --api-key " + shop.apiKey() + " --web-host " + shop.webRoot() + " --data-dir " +
                          (dir / "data").string() + " --set network=on > " + log.string() + " 2>&1";
    auto out = display.run(command);
    const std::string said = readAll(log);
    EXPECT_TRUE(out.has_value()) << said;
    EXPECT_NE(said.find("\nok\n"), std::string::npos) << said;
    // The bridge said it joined the bus; the password never reached the log.
    const std::string appLog = readAll(dir / "data" / "shopclient.log");
    EXPECT_NE(appLog.find("accessibility: on the AT-SPI bus"), std::string::npos) << appLog;
    EXPECT_EQ(appLog.find(password), std::string::npos);
    shop.stop();
    if (!HasFailure()) std::filesystem::remove_all(dir);
}

}  // namespace
