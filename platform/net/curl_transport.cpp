#include "platform/net/curl_transport.h"

#include <poll.h>
#include <pthread.h>
#include <spdlog/spdlog.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "platform/net/curl_engine.h"

namespace platform {

// The loop's thread checks a request, hands it over and later collects its result; the
// network thread does everything libcurl does. Connecting, sending and reading replies
// used to take most of the loop's time while a screen fanned out its requests.
struct CurlTransport::Impl {
    struct Command {
        bool cancel = false;
        TransferId id = 0;
        HttpRequest request;
        UrlVerdict verdict;
        std::shared_ptr<TransferCell> cell;
    };

    std::shared_ptr<spdlog::logger> logger;
    CurlEngine engine;

    // The loop's thread only.
    TransferId nextId = 1;
    std::unordered_map<TransferId, std::shared_ptr<TransferCell>> running;  // result not yet here
    std::vector<std::pair<TransferId, HttpResult>> finished;

    // Shared, under `mutex`.
    std::mutex mutex;
    std::condition_variable applied;
    std::vector<Command> inbox;
    std::vector<std::pair<TransferId, HttpResult>> outbox;
    std::unordered_set<TransferId> cancelling;  // a result that still comes for these is dropped
    std::uint64_t queued = 0;                   // commands handed over
    std::uint64_t done = 0;                     // of them, carried out
    bool stopping = false;

    int readyFd = -1;  // readable while results may be waiting in `outbox`
    std::thread thread;

    explicit Impl(CurlTransportOptions options) : logger(options.logger), engine(std::move(options)) {
        readyFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (readyFd < 0) log().error("HTTP client: no event descriptor; transfers are looked at every millisecond");
        thread = std::thread([this] { run(); });
        pthread_setname_np(thread.native_handle(), "http");
    }

    ~Impl() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        engine.wakeup();
        thread.join();
        if (readyFd >= 0) ::close(readyFd);
    }

    spdlog::logger& log() const { return logger ? *logger : *spdlog::default_logger_raw(); }

    // --- the network thread ---

    void run() {
        std::vector<Command> commands;
        for (;;) {
            std::uint64_t taken = 0;
            {
                std::lock_guard lock(mutex);
                if (stopping) return;
                commands.swap(inbox);
                taken = queued;
            }
            for (Command& c : commands) {
                if (c.cancel) engine.cancel(c.id);
                else engine.start(c.id, std::move(c.request), c.verdict, std::move(c.cell));
            }
            engine.drive();
            auto results = engine.takeFinished();
            bool published = false;
            bool idle = false;
            {
                std::lock_guard lock(mutex);
                for (auto& r : results) {
                    if (cancelling.contains(r.first)) continue;
                    outbox.push_back(std::move(r));
                    published = true;
                }
                // A cancel carried out above leaves nothing behind to drop later.
                for (const Command& c : commands)
                    if (c.cancel) cancelling.erase(c.id);
                done = taken;
                idle = inbox.empty() && !stopping;
            }
            if (!commands.empty()) applied.notify_all();
            commands.clear();
            if (published && readyFd >= 0) {
                const std::uint64_t one = 1;
                [[maybe_unused]] const auto written = ::write(readyFd, &one, sizeof one);
            }
            // A command handed over after the look above wakes this wait.
            if (idle) engine.wait(std::chrono::milliseconds(1000));
        }
    }

    // --- the loop's thread ---

    void hand(Command command) {
        bool wake = false;
        {
            std::lock_guard lock(mutex);
            wake = inbox.empty();  // otherwise the thread is already on its way to the inbox
            inbox.push_back(std::move(command));
            ++queued;
        }
        if (wake) engine.wakeup();
    }

    TransferId start(HttpRequest request) {
        const TransferId id = nextId++;
        const UrlVerdict verdict = checkUrl(request.url);
        // Refused here, so the refusal is there to collect before start() returns.
        std::string refused;
        if (!verdict.refusal.empty()) refused = verdict.refusal;
        else if (request.contentType.find_first_of("\r\n") != std::string::npos) refused = "invalid content type";
        else if (request.sink == HttpRequest::Sink::File && request.filePath.empty()) refused = "no file path for download";
        if (!refused.empty()) {
            finished.emplace_back(id, refusal(log(), request, verdict.hostAndPath, std::move(refused)));
            return id;
        }
        auto cell = std::make_shared<TransferCell>();
        running.emplace(id, cell);
        hand(Command{false, id, std::move(request), verdict, std::move(cell)});
        return id;
    }

    // Returns once the transfer is gone: its connection dropped and a download's part
    // file removed.
    void cancel(TransferId id) {
        if (std::erase_if(finished, [id](const auto& entry) { return entry.first == id; }) > 0) return;
        if (running.erase(id) == 0) return;
        std::unique_lock lock(mutex);
        if (std::erase_if(outbox, [id](const auto& entry) { return entry.first == id; }) > 0) return;
        cancelling.insert(id);
        inbox.push_back(Command{true, id, {}, {}, {}});
        const std::uint64_t mine = ++queued;
        engine.wakeup();
        applied.wait(lock, [&] { return done >= mine || stopping; });
    }

    void poll() {
        std::lock_guard lock(mutex);
        for (auto& r : outbox) {
            running.erase(r.first);
            finished.push_back(std::move(r));
        }
        outbox.clear();
    }

    void wait(std::vector<WaitFd>& fds, std::chrono::milliseconds timeout) {
        bool waiting = !finished.empty();
        if (!waiting) {
            std::lock_guard lock(mutex);
            waiting = !outbox.empty();
        }
        // Results not yet collected are something that arrived: no sleeping over them.
        if (waiting) timeout = std::chrono::milliseconds(0);
        if (readyFd < 0) timeout = std::min(timeout, std::chrono::milliseconds(1));
        std::vector<pollfd> polled;
        polled.reserve(fds.size() + 1);
        for (const WaitFd& w : fds) polled.push_back({w.fd, POLLIN, 0});
        if (readyFd >= 0) polled.push_back({readyFd, POLLIN, 0});
        const int ms = static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(timeout.count(), 0, 1 << 30));
        const int n = ::poll(polled.data(), polled.size(), ms);
        for (std::size_t i = 0; i < fds.size(); ++i)
            fds[i].ready = n > 0 && (polled[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
        if (readyFd >= 0 && n > 0 && (polled.back().revents & POLLIN) != 0) {
            std::uint64_t count = 0;
            [[maybe_unused]] const auto got = ::read(readyFd, &count, sizeof count);
        }
    }

    std::optional<TransferProgress> progress(TransferId id) const {
        const auto it = running.find(id);
        if (it == running.end()) return std::nullopt;
        TransferProgress p;
        p.received = it->second->received.load(std::memory_order_relaxed);
        p.total = it->second->total.load(std::memory_order_relaxed);
        return p;
    }
};

CurlTransport::CurlTransport(CurlTransportOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}
CurlTransport::~CurlTransport() = default;

TransferId CurlTransport::start(HttpRequest request) { return impl_->start(std::move(request)); }
void CurlTransport::cancel(TransferId id) { impl_->cancel(id); }
void CurlTransport::poll() { impl_->poll(); }
void CurlTransport::wait(std::vector<WaitFd>& fds, std::chrono::milliseconds timeout) { impl_->wait(fds, timeout); }

std::vector<std::pair<TransferId, HttpResult>> CurlTransport::takeFinished() {
    std::vector<std::pair<TransferId, HttpResult>> out;
    out.swap(impl_->finished);
    return out;
}

std::optional<TransferProgress> CurlTransport::progress(TransferId id) const { return impl_->progress(id); }
std::size_t CurlTransport::inFlight() const { return impl_->running.size(); }

}  // namespace platform
