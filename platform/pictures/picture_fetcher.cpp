#include "platform/pictures/picture_fetcher.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

namespace platform::pictures {

namespace {
using Clock = std::chrono::steady_clock;
constexpr auto kQuietBeforeQuestions = std::chrono::milliseconds(50);
}  // namespace

PictureFetcher::PictureFetcher(HttpTransport::Maker makeTransport, Done done, std::function<void()> started)
    : PictureFetcher(std::move(makeTransport), CacheMaker{}, std::move(done), std::move(started)) {}

PictureFetcher::PictureFetcher(HttpTransport::Maker makeTransport, CacheMaker makeCache, Done done,
                               std::function<void()> started)
    : makeTransport_(std::move(makeTransport)),
      makeCache_(std::move(makeCache)),
      done_(std::move(done)),
      started_(std::move(started)) {
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

PictureFetcher::~PictureFetcher() {
    stop();
    if (wakeFd_ >= 0) ::close(wakeFd_);
}

void PictureFetcher::wake() {
    if (!waiting_) return;  // awake: it looks at the inbox before it sleeps again
    waiting_ = false;
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wakeFd_, &one, sizeof one);
}

void PictureFetcher::add(Fetch fetch) {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    inbox_.push_back(std::move(fetch));
    if (!thread_.joinable()) {
        thread_ = std::thread([this] { run(); });
        return;
    }
    wake();
}

void PictureFetcher::poke() {
    std::lock_guard lock(mutex_);
    poked_ = true;
    wake();
}

void PictureFetcher::stop() {
    std::thread thread;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        inbox_.clear();
        waiting_ = true;  // wake it whether or not it sleeps
        wake();
        thread.swap(thread_);
    }
    if (thread.joinable()) thread.join();
}

void PictureFetcher::run() {
    pthread_setname_np(pthread_self(), "pic-fetch");  // for profiles and debuggers
    std::unique_ptr<HttpTransport> transport = makeTransport_ ? makeTransport_() : nullptr;
    std::unique_ptr<PictureCache> cache = makeCache_ ? makeCache_() : nullptr;
    if (cache && !cache->usable()) cache.reset();
    struct InFlight {
        Fetch fetch;
        std::string url;
        // Set for a question whether a kept file changed: its answer goes to the cache
        // only, the picture having been handed over already.
        std::optional<PictureCache::Entry> kept;
    };
    std::unordered_map<TransferId, InFlight> inFlight;
    std::vector<std::pair<HttpRequest, PictureCache::Entry>> questions;  // whether kept files changed
    int downloads = 0;  // files in flight for a picture that waits
    Clock::time_point lastFetch;
    // Hands over what has finished: after every start, so the first files of a burst
    // go to the decoders while the rest are still being asked for.
    auto deliver = [&] {
        for (auto& [id, result] : transport->takeFinished()) {
            const auto it = inFlight.find(id);
            if (it == inFlight.end()) continue;
            InFlight f = std::move(it->second);
            inFlight.erase(it);
            if (!f.kept) --downloads;
            const bool ok = result.completed && result.status >= 200 && result.status < 300;
            if (f.kept) {
                if (result.completed && result.status == 304) cache->confirmed(f.url, *f.kept, result);
                else if (ok) cache->store(f.url, result);
                continue;
            }
            const bool wanted = !f.fetch.cancelled || !f.fetch.cancelled->load();
            if (!wanted) continue;
            if (cache && ok) {
                HttpResult kept = result;  // the decoder takes the reply; it goes first
                done_(f.fetch.id, std::move(result));
                cache->store(f.url, kept);
            } else {
                done_(f.fetch.id, std::move(result));
            }
        }
    };
    // A kept file goes out at once; true when that is all (it was still fresh).
    auto fromCache = [&](Fetch& f) {
        if (!cache || f.request.method != HttpRequest::Method::Get || f.request.sink != HttpRequest::Sink::Memory)
            return false;
        auto entry = cache->find(f.request.url);
        if (!entry) return false;
        HttpResult shown;
        shown.completed = true;
        shown.status = 200;
        shown.body = entry->body;
        done_(f.id, std::move(shown));
        if (entry->fresh(cache->now())) return true;
        HttpRequest ask = f.request;
        PictureCache::addValidators(ask, *entry);
        entry->body.clear();  // read again if it is confirmed
        questions.push_back({std::move(ask), std::move(*entry)});
        return true;
    };
    // The questions wait until no file is being fetched and none was asked for a while:
    // a screen of them sent with its data requests and the other pictures' downloads
    // slowed those down (the warm home feed took twice as long).
    auto ask = [&] {
        if (questions.empty() || downloads > 0 || Clock::now() - lastFetch < kQuietBeforeQuestions) return;
        for (auto& [request, entry] : questions) {
            std::string url = request.url;
            const TransferId id = transport->start(std::move(request));
            inFlight.emplace(id, InFlight{Fetch{}, std::move(url), std::move(entry)});
        }
        questions.clear();
    };
    std::vector<Fetch> incoming;
    std::vector<WaitFd> fds;
    for (;;) {
        bool poked = false;
        {
            std::lock_guard lock(mutex_);
            if (stopping_) return;  // the transport drops what is under way
            incoming.swap(inbox_);
            poked = std::exchange(poked_, false);
        }
        if (!incoming.empty()) lastFetch = Clock::now();
        for (Fetch& f : incoming) {
            if (f.cancelled && f.cancelled->load()) continue;
            if (!transport) {
                HttpResult none;
                none.error = "no transport for pictures";
                done_(f.id, std::move(none));
                continue;
            }
            if (fromCache(f)) {
                deliver();
                continue;
            }
            std::string url = cache ? f.request.url : std::string();
            const TransferId id = transport->start(std::move(f.request));
            inFlight.emplace(id, InFlight{std::move(f), std::move(url), std::nullopt});
            ++downloads;
            deliver();
        }
        incoming.clear();
        if (started_) std::exchange(started_, {})();
        if (transport) {
            if (poked) {
                for (auto it = inFlight.begin(); it != inFlight.end();) {
                    const auto& flag = it->second.fetch.cancelled;
                    if (flag && flag->load()) {
                        transport->cancel(it->first);
                        --downloads;
                        it = inFlight.erase(it);
                    } else {
                        ++it;
                    }
                }
            }
            transport->poll();
            deliver();
            ask();
        }
        {
            std::lock_guard lock(mutex_);
            if (stopping_) return;
            if (!inbox_.empty() || poked_) continue;
            waiting_ = true;
        }
        fds.assign(1, WaitFd{wakeFd_});
        if (transport) {
            // Long: libcurl's own timers cut the wait short, and the wake descriptor brings
            // new work, a cancellation or the end.
            auto wait = std::chrono::milliseconds(1 << 30);
            if (!questions.empty())
                wait = std::max(std::chrono::milliseconds(1), std::chrono::duration_cast<std::chrono::milliseconds>(
                                                                  lastFetch + kQuietBeforeQuestions - Clock::now()));
            transport->wait(fds, wait);
        } else {
            // Nothing can be fetched (each fetch was answered above): only the next one.
            pollfd p{wakeFd_, POLLIN, 0};
            fds[0].ready = ::poll(&p, 1, -1) > 0;
        }
        if (fds[0].ready) {
            std::uint64_t count = 0;
            [[maybe_unused]] const ssize_t n = ::read(wakeFd_, &count, sizeof count);
        }
        std::lock_guard lock(mutex_);
        waiting_ = false;
    }
}

}  // namespace platform::pictures
