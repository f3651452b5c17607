/*
 * Runs the shop server and the client app as child processes and lets a test steer both.
 * ChildProcess holds the pipes and the process id, and both LiveShop and LiveApp are built on it.
 * The shop must be started first: it prints the address it listens on, which its own API calls use
 * and which the app is given on its command line. After that the app is driven in lockstep, one
 * command line written and one JSON line read back, and the waiting helpers repeat such exchanges
 * until a state shows or time runs out.
 */
#include "tests/support/live_shop.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include <httplib.h>

#include "platform/net/form.h"

// POSIX leaves this declaration to the program. Handing it to posix_spawn gives the child the
// test's own environment, including the display a windowed app needs.
extern char** environ;

namespace testing_support {

using namespace std::chrono;

// Ends a child the test left running. This can block for about five seconds: two for a voluntary
// exit, three more after SIGTERM, then SIGKILL.
ChildProcess::~ChildProcess() { stop(milliseconds(2000)); }

// argv[0] must be a path, since posix_spawn does not search PATH. True means only that the process
// was spawned, not that it is ready.
bool ChildProcess::start(const std::vector<std::string>& argv, const std::string& stderrFile) {
    int inPipe[2], outPipe[2];
    // Close-on-exec keeps the parent's pipe ends out of the child. If the child inherited the
    // write end of its own input, closing in_ would never give it end of file. The dup2 copies on
    // 0 and 1 do not carry the flag, so they survive the exec.
    if (::pipe2(inPipe, O_CLOEXEC) != 0) return false;
    if (::pipe2(outPipe, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, inPipe[0], 0);
    posix_spawn_file_actions_adddup2(&fa, outPipe[1], 1);
    if (stderrFile.empty())
        posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    else
        posix_spawn_file_actions_addopen(&fa, 2, stderrFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    int rc = posix_spawn(&pid_, args[0], &fa, nullptr, args.data(), environ);
    // The child has its own copies by now. The parent must drop its copy of the output's write
    // end, or readLine would never see end of output after the child exits.
    posix_spawn_file_actions_destroy(&fa);
    ::close(inPipe[0]);
    ::close(outPipe[1]);
    in_ = inPipe[1];
    out_ = outPipe[0];
    if (rc != 0) {
        pid_ = -1;
        return false;
    }
    return true;
}

bool ChildProcess::writeLine(const std::string& line) {
    if (in_ < 0) return false;
    std::string l = line + "\n";
    const char* p = l.data();
    std::size_t left = l.size();
    // A pipe may accept only part of a long line, so the rest is offered again until nothing is
    // left.
    while (left) {
        ssize_t n = ::write(in_, p, left);
        if (n <= 0) return false;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

// Looks in buffer_ before anything else, so lines that arrived together come out one per call,
// even after the output has closed or with a zero timeout. A last piece without a newline stays in
// the buffer and is not returned.
std::optional<std::string> ChildProcess::readLine(milliseconds timeout) {
    auto deadline = steady_clock::now() + timeout;
    for (;;) {
        auto nl = buffer_.find('\n');
        if (nl != std::string::npos) {
            std::string line = buffer_.substr(0, nl);
            buffer_.erase(0, nl + 1);
            return line;
        }
        if (out_ < 0) return std::nullopt;
        auto left = duration_cast<milliseconds>(deadline - steady_clock::now()).count();
        if (left <= 0) return std::nullopt;
        pollfd pfd{out_, POLLIN, 0};
        // A timeout or an interrupted poll goes round again, and the deadline check above decides
        // whether to give up.
        if (::poll(&pfd, 1, static_cast<int>(left)) <= 0) continue;
        char chunk[4096];
        ssize_t n = ::read(out_, chunk, sizeof chunk);
        if (n <= 0) {
            ::close(out_);
            // Going round again still looks in the buffer first; with no full line there, the
            // closed descriptor then ends the call with nullopt.
            out_ = -1;
            continue;
        }
        buffer_.append(chunk, static_cast<std::size_t>(n));
    }
}

// Closing the input comes first, as end of file is the cue for a child that reads commands to
// leave. The output stays open until the child is reaped, so late writes do not hit a broken pipe.
// A second call finds no process and returns -1.
int ChildProcess::stop(milliseconds timeout) {
    if (in_ >= 0) {
        ::close(in_);
        in_ = -1;
    }
    int code = -1;
    if (pid_ > 0) {
        auto deadline = steady_clock::now() + timeout;
        int status = 0;
        pid_t done = 0;
        while ((done = ::waitpid(pid_, &status, WNOHANG)) == 0 && steady_clock::now() < deadline)
            std::this_thread::sleep_for(milliseconds(10));
        if (done == 0) {
            ::kill(pid_, SIGTERM);
            auto grace = steady_clock::now() + seconds(3);
            while ((done = ::waitpid(pid_, &status, WNOHANG)) == 0 && steady_clock::now() < grace)
                std::this_thread::sleep_for(milliseconds(10));
            if (done == 0) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &status, 0);
            }
        }
        // A death by signal is reported the way shells do it: SIGTERM is 15, so a child ended by
        // it gives 143.
        code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        pid_ = -1;
    }
    if (out_ >= 0) {
        ::close(out_);
        out_ = -1;
    }
    return code;
}

std::filesystem::path builtProgram(const std::string& name) {
    // SHOP_BUILD_DIR must be a string literal macro, because it is joined to the next literal at
    // compile time.
    if (name == "shopserver") return SHOP_BUILD_DIR "/server/shopserver";
    return SHOP_BUILD_DIR "/app/" + name;
}

LiveShop::LiveShop(std::filesystem::path dir, std::string apiKey) : dir_(std::move(dir)), apiKey_(std::move(apiKey)) {}

bool LiveShop::start(const std::vector<std::string>& shopArgs) {
    std::filesystem::create_directories(dir_);
    std::vector<std::string> argv{builtProgram("shopserver").string(), "--db", (dir_ / "shop.sqlite").string(),
                                  "--port", "0", "--api-key", apiKey_, "--seed", "--outbox", outbox().string()};
    argv.insert(argv.end(), shopArgs.begin(), shopArgs.end());
    if (!process_.start(argv, (dir_ / "shopserver.log").string()))
        return false;
    // Port 0 lets the system choose, so this line is the only way to learn the address. It must be
    // the first line the shop prints. On failure the process is left to stop() or the destructor.
    auto line = process_.readLine(seconds(60));
    const std::string prefix = "listening on ";
    if (!line || line->rfind(prefix, 0) != 0) return false;
    baseUrl_ = line->substr(prefix.size());
    return true;
}

std::string LiveShop::webRoot() const {
    auto api = baseUrl_.rfind("api/");
    return api == std::string::npos ? baseUrl_ : baseUrl_.substr(0, api);
}

nlohmann::json LiveShop::call(const std::string& path,
                              const std::vector<std::pair<std::string, std::string>>& fields) const {
    const std::string root = webRoot();  // http://127.0.0.1:PORT/
    httplib::Client http(root.substr(0, root.size() - 1));
    std::vector<std::pair<std::string, std::string>> form{{"content_type", "application/x-www-form-urlencoded"},
                                                          {"Api", apiKey_}};
    form.insert(form.end(), fields.begin(), fields.end());
    auto reply = http.Post("/api/" + path, platform::encodeForm(form), "application/x-www-form-urlencoded");
    // The HTTP status is not looked at. A body that is not JSON gives a discarded value instead of
    // an exception, so callers should test is_object() before reading members.
    return reply ? nlohmann::json::parse(reply->body, nullptr, false) : nlohmann::json::object();
}

std::string LiveShop::registerCustomer(const std::string& phone, const std::string& password,
                                       const std::string& firstName) const {
    // Must come before the registration, whose token is read from the outbox line this request
    // leaves there.
    call("sendsms", {{"phone", phone}, {"type", "0"}});
    auto reply = call("register", {{"phone", phone}, {"email", ""}, {"fname", firstName}, {"lname", ""},
                                   {"reg_id", "desktopclient"}, {"password", password}, {"address", ""},
                                   {"postal", ""}, {"state_ID", ""}, {"citys_ID", ""}, {"token", lastSmsCode(phone)}});
    if (!reply.is_object() || !reply.contains("data") || !reply["data"].is_object()) return {};
    return reply["data"].value("user_ID", "");
}

// Reads the outbox afresh on each call. Later matching lines overwrite earlier ones, so the newest
// code wins; a matching line without a code leaves the previous one standing.
std::string LiveShop::lastSmsCode(const std::string& phone) const {
    std::ifstream in(outbox());
    std::string line, code;
    while (std::getline(in, line)) {
        if (line.find(phone) == std::string::npos) continue;
        // The code is the last run of five digits on the line.
        for (std::size_t i = line.size(); i >= 5; --i) {
            std::string part = line.substr(i - 5, 5);
            bool digits = std::all_of(part.begin(), part.end(), ::isdigit);
            // Only a run of exactly five digits counts, so a slice of a phone number is refused.
            // In "code 12345 x" the window ending at i = 10 holds "12345" with spaces at 4 and 10,
            // and is taken.
            bool bounded = (i == line.size() || !::isdigit(line[i])) && (i == 5 || !::isdigit(line[i - 6]));
            if (digits && bounded) {
                code = part;
                break;
            }
        }
    }
    return code;
}

// With no time allowed, a shop still running gets SIGTERM almost at once, then the usual three
// seconds before SIGKILL.
void LiveShop::stop() { process_.stop(milliseconds(0)); }

// The shop is kept by reference, so it must outlive this object, and it must be running before
// start() reads its addresses.
LiveApp::LiveApp(const LiveShop& shop, std::filesystem::path dataDir, std::vector<std::string> extraArgs)
    : shop_(shop), dataDir_(std::move(dataDir)), extra_(std::move(extraArgs)) {}

bool LiveApp::start() {
    std::vector<std::string> argv{builtProgram("shopclient").string(), "--automation",
                                  "--server", server.empty() ? shop_.baseUrl() : server,
                                  "--api-key", apiKey.empty() ? shop_.apiKey() : apiKey, "--data-dir",
                                  dataDir_.string(), "--set", "network=on"};
    if (headless) argv.insert(argv.begin() + 1, {"--headless", "--size", "540x960"});
    if (passWebHost) argv.insert(argv.end(), {"--web-host", shop_.webRoot()});
    argv.insert(argv.end(), extra_.begin(), extra_.end());
    // Also creates the parent directory, where the stderr log goes: data in "t/app" puts it in
    // "t/app-stderr.log", beside the data and not among it.
    std::filesystem::create_directories(dataDir_);
    return process_.start(argv, (dataDir_.parent_path() / (dataDir_.filename().string() + "-stderr.log")).string());
}

// Answers are matched to commands by order alone, so a command must be a single line that draws
// exactly one line in reply. Failures come back in the same "ok": false shape as an object, so
// callers need no separate error path.
nlohmann::json LiveApp::send(const std::string& command, milliseconds timeout) {
    if (!process_.writeLine(command)) return {{"ok", false}, {"error", "cannot write to the app"}};
    auto line = process_.readLine(timeout);
    if (!line) return {{"ok", false}, {"error", "no answer"}};
    auto j = nlohmann::json::parse(*line, nullptr, false);
    if (j.is_discarded()) return {{"ok", false}, {"error", "not JSON: " + *line}};
    return j;
}

bool LiveApp::waitFor(const std::string& target, const std::string& key, const nlohmann::json& value,
                      milliseconds timeout) {
    auto deadline = steady_clock::now() + timeout;
    // The deadline is checked between rounds only, so a slow answer can stretch the wait beyond
    // `timeout`.
    while (steady_clock::now() < deadline) {
        auto j = send("get " + target);
        if (j.value("ok", false) && j.contains(key) && j[key] == value) return true;
        // Has the app run a few frames between looks, so the awaited state can come about.
        send("frames 3");
    }
    return false;
}

bool LiveApp::waitForScene(const std::string& name, milliseconds timeout) {
    auto deadline = steady_clock::now() + timeout;
    while (steady_clock::now() < deadline) {
        auto j = send("scene");
        // An error answer has no "scene" and reads as "", which matches no real name.
        if (j.value("scene", "") == name) return true;
        send("frames 3");
    }
    return false;
}

bool LiveApp::logIn(const std::string& phone, const std::string& password) {
    const std::string form = "canvas/content/account/loginregister/scroll/panels/login";
    for (const std::string& c : {std::string("tap canvas/tabbar/tabs/account"), "settext " + form + "/card/phone/field " + phone,
                                 "settext " + form + "/card/password/field " + password, "tap " + form + "/loginbtn"})
        if (!send(c).value("ok", false)) return false;
    // The account menu, then the interface itself: the login reopens "main", whose feed
    // hides the interface again until its first cards are in.
    return waitFor("canvas/content/account/1", "active", true) && waitFor("canvas", "shown", true);
}

// The write's result can be ignored: stop() closes the input and waits whether or not the command
// got through.
int LiveApp::quit() {
    process_.writeLine("quit");
    return process_.stop(seconds(15));
}

std::vector<std::filesystem::path> filesContaining(const std::filesystem::path& dir, const std::string& needle) {
    std::vector<std::filesystem::path> out;
    std::error_code ec;
    // A `dir` that cannot be opened sets `ec` and gives an empty walk, hence an empty list.
    for (auto& e : std::filesystem::recursive_directory_iterator(dir, ec)) {
        if (!e.is_regular_file()) continue;
        std::ifstream in(e.path(), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        if (bytes.find(needle) != std::string::npos) out.push_back(e.path());
    }
    return out;
}

void LiveApp::printLogTail(std::size_t chars) const {
    std::ifstream log(logFile());
    std::string line, tail;
    while (std::getline(log, line)) tail += line + "\n";
    // Counts bytes, so the tail may begin in mid-line: of 10000 bytes with `chars` 6000, printing
    // starts at 4000.
    std::cerr << "--- client log ---\n" << tail.substr(tail.size() > chars ? tail.size() - chars : 0);
}

std::string digits(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Plain char may be signed, and then 0xDB would compare as a negative number and never
        // match.
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= '0' && c <= '9') out += static_cast<char>(c);
        // U+06F0..U+06F9 in UTF-8: DB B0..DB B9.
        if (c == 0xDB && i + 1 < text.size()) {
            const auto d = static_cast<unsigned char>(text[i + 1]);
            // DB B4 gives '0' + 4, or "4". The second byte needs no skipping, as on the next turn
            // it is neither an ASCII digit nor 0xDB.
            if (d >= 0xB0 && d <= 0xB9) out += static_cast<char>('0' + (d - 0xB0));
        }
    }
    return out;
}

}  // namespace testing_support
