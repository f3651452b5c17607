/*
 * Runs a ShopServer inside the test program and talks to it over real HTTP. SetUp makes a folder
 * and a TestStore, copies the store's address into options_ and starts the server; call and
 * callFrom build a form and hand it to callRaw, which posts it and parses the reply. Tests look
 * behind the API through outboxCode, which reads the outbox file, and through queryInt and exec,
 * which open their own connections to the same database.
 */
#include "server_fixture.h"

#include "db/database.h"

#include <atomic>
#include <csignal>
#include <cstdlib>

#include <fstream>
#include <random>
#include <sstream>

namespace shop::test {

std::string urlEncode(const std::string& s) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // Unsigned, since a negative char is no valid argument for isalnum and would index hex below
    // zero. UTF-8 text is escaped byte by byte: 0xD9 splits into 13 and 9 and becomes %D9.
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') out += static_cast<char>(c);
        else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string clientForm(const Fields& fields, const std::string& apiKey) {
    std::string body = "content_type=" + urlEncode("application/x-www-form-urlencoded") + "&Api=" + urlEncode(apiKey);
    for (const auto& [k, v] : fields) body += "&" + urlEncode(k) + "=" + urlEncode(v);
    return body;
}

void ServerFixture::SetUp() {
    // The test's HTTP client writes without MSG_NOSIGNAL: a shop that hangs up on an
    // oversized body must end that request, not the test program.
    std::signal(SIGPIPE, SIG_IGN);
    std::random_device rd;
    dir_ = std::filesystem::temp_directory_path() / ("shopserver-test-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(dir_);
    store_.emplace(dir_);
    options_.db_path = store_->address();
    options_.api_key = kApiKey;
    options_.seed = true;
    options_.outbox_path = (dir_ / "outbox.txt").string();
    options_.threads = 32;
    server_ = std::make_unique<ShopServer>(options_);
    ASSERT_TRUE(server_->start());
}

void ServerFixture::TearDown() {
    // The server stops before its database and folder go. The pointer is null when SetUp ended
    // before creating it.
    if (server_) server_->stop();
    server_.reset();
    store_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

Json ServerFixture::callRaw(const std::string& urlPath, const std::string& body, const std::string& fromAddress) {
    httplib::Client cli("127.0.0.1", server_->port());
    if (!fromAddress.empty()) cli.set_interface(fromAddress);
    cli.set_read_timeout(30, 0);
    auto res = cli.Post(urlPath.c_str(), body, "application/x-www-form-urlencoded");
    // A failed transfer comes back as JSON too, and a body that is not JSON as a discarded value,
    // so neither throws here.
    if (!res) return Json{{"transport_error", httplib::to_string(res.error())}};
    return Json::parse(res->body, nullptr, false);
}

Json ServerFixture::call(const std::string& path, const Fields& fields) { return callRaw("/api/" + path, clientForm(fields)); }

Json ServerFixture::callFrom(const std::string& fromAddress, const std::string& path, const Fields& fields) {
    return callRaw("/api/" + path, clientForm(fields), fromAddress);
}

// The new server is constructed before the assignment destroys the old one, so the old one has to
// be stopped first. callRaw asks server_ for its port on each request and so follows a change of
// port.
void ServerFixture::restart() {
    server_->stop();
    server_ = std::make_unique<ShopServer>(options_);
    ASSERT_TRUE(server_->start());
}

std::string ServerFixture::outboxCode(const std::string& phone) const {
    std::ifstream in(options_.outbox_path);
    std::string line, code;
    // Later lines overwrite earlier ones, so the newest code wins. The space after the number
    // keeps 0912 from matching a line for 09123.
    while (std::getline(in, line))
        if (line.rfind(phone + " ", 0) == 0) code = line.substr(phone.size() + 1);
    return code;
}

std::string ServerFixture::registerCustomer(const std::string& phone, const std::string& password, const std::string& fname) {
    Json sms = call("/sendsms", {{"phone", phone}, {"type", "0"}});
    EXPECT_EQ(sms["status"], "200");
    Json reg = call("/register", {{"phone", phone}, {"email", ""}, {"fname", fname}, {"lname", ""}, {"reg_id", "placeholderid"},
                                  {"password", password}, {"address", ""}, {"postal", ""}, {"state_ID", ""}, {"citys_ID", ""},
                                  {"token", outboxCode(phone)}});
    EXPECT_EQ(reg["status"], "200");
    return reg["data"].value("user_ID", "");
}

std::string postgresServer() {
    const char* server = std::getenv("SHOP_TEST_POSTGRES");
    return server ? server : "";
}

TestStore::TestStore(const std::filesystem::path& dir) {
    if (postgresServer().empty()) {
        address_ = (dir / "shop.db").string();
        return;
    }
    // The process id separates test programs running at once, the counter the stores within one:
    // process 4242 makes shoptest_4242_1, then shoptest_4242_2.
    static std::atomic<int> made{0};
    std::string name = "shoptest_" + std::to_string(::getpid()) + "_" + std::to_string(++made);
    db::open(postgresServer() + "/postgres")->exec("CREATE DATABASE " + name);
    pgDatabase_ = name;
    address_ = postgresServer() + "/" + name;
}

TestStore::~TestStore() {
    if (pgDatabase_.empty()) return;
    // An exception leaving a destructor would end the whole test program, so a failed drop is
    // reported as a test failure instead. FORCE disconnects sessions still open on the database,
    // which would otherwise block the drop.
    try {
        db::open(postgresServer() + "/postgres")->exec("DROP DATABASE IF EXISTS " + pgDatabase_ + " WITH (FORCE)");
    } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
    }
}

long long TestStore::queryInt(const std::string& sql) const {
    auto conn = db::open(address_);
    auto q = conn->prepare(sql);
    // No row gives -1, which a caller can't tell from a stored -1.
    return q.step() ? q.integer(0) : -1;
}

void TestStore::exec(const std::string& sql) const { db::open(address_)->exec(sql); }

long long ServerFixture::queryInt(const std::string& sql) const { return store_->queryInt(sql); }

void ServerFixture::exec(const std::string& sql) const { store_->exec(sql); }

}  // namespace shop::test
