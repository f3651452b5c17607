#include "platform/pictures/decoder.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

#include "platform/util/main_thread.h"

namespace platform::pictures {

// The workers start with the first picture. Starting them with the decoder saved the
// home feed a tenth of the loop's time, but with a dozen idle threads in every app made
// in the sanitizer runs, the leak checker's tracer crashed now and then at exit.
PictureDecoder::PictureDecoder(Config config) : config_(config), budget_(config.budgetBytes) {}

PictureDecoder::~PictureDecoder() { stop(); }

void PictureDecoder::stop() {
    for (auto& [id, w] : waiters_) w.cancelled->store(true);  // a decode under way stops at its next row
    // First: the fetcher's thread hands files to the queue.
    if (fetcher_) fetcher_->stop();
    {
        std::lock_guard lock(queueMutex_);
        stopping_ = true;
        for (auto& job : queue_) job.cancelled->store(true);
        queue_.clear();
        downloading_.clear();
    }
    queued_.notify_all();
    std::vector<std::thread> workers;
    {
        std::lock_guard lock(workersMutex_);
        workers.swap(workers_);
    }
    for (auto& t : workers) t.join();
}

void PictureDecoder::setWakeup(std::function<void()> wakeup) { wakeup_ = std::move(wakeup); }

void PictureDecoder::setInline(bool inlineDecoding) { config_.inlineDecoding = inlineDecoding; }

void PictureDecoder::setDownloads(HttpTransport::Maker makeTransport) { makeTransport_ = std::move(makeTransport); }

void PictureDecoder::setCache(std::filesystem::path folder, std::uint64_t maxBytes) {
    cacheFolder_ = std::move(folder);
    cacheBytes_ = maxBytes;
}

bool PictureDecoder::stopping() {
    std::lock_guard lock(queueMutex_);
    return stopping_;
}

void PictureDecoder::ensureWorkers() {
    std::lock_guard lock(workersMutex_);
    if (!workers_.empty() || stopping()) return;
    const int n = std::max(1, config_.workers);
    for (int i = 0; i < n; ++i) workers_.emplace_back([this] { workerLoop(); });
}

void PictureDecoder::ensureWorkersAside() {
    std::lock_guard lock(workersMutex_);
    if (!workers_.empty() || stopping()) return;
    // The first worker makes the others before it takes a job, so the thread that asked
    // makes one. The new ones wait until it is done: a new thread tends to start on its
    // maker's core, and one that began decoding there kept the rest from being made for
    // half a millisecond.
    {
        std::lock_guard queueLock(queueMutex_);
        spawning_ = true;
    }
    workers_.emplace_back([this] {
        {
            std::lock_guard lock(workersMutex_);
            const auto n = static_cast<std::size_t>(std::max(1, config_.workers));
            while (workers_.size() < n && !stopping()) workers_.emplace_back([this] { workerLoop(); });
        }
        {
            std::lock_guard queueLock(queueMutex_);
            spawning_ = false;
        }
        queued_.notify_all();
        workerLoop();
    });
}

PictureDecoder::JobId PictureDecoder::newJob(std::shared_ptr<std::atomic<bool>>& cancelled) {
    SHOP_ASSERT_MAIN_THREAD();
    const JobId id = nextId_++;
    cancelled = std::make_shared<std::atomic<bool>>(false);
    waiters_[id] = Waiter{0, nullptr, cancelled};
    return id;
}

PictureDecoder::JobId PictureDecoder::start(std::string bytes, Size shown, DecodeLimits limits) {
    std::shared_ptr<std::atomic<bool>> flag;
    const JobId id = newJob(flag);
    if (!config_.inlineDecoding) ensureWorkers();
    queue(Job{id, std::move(bytes), shown, limits, std::move(flag)});
    return id;
}

void PictureDecoder::queue(Job job) {
    bool wake = false;
    {
        std::lock_guard lock(queueMutex_);
        if (stopping_) return;
        queue_.push_back(std::move(job));
        // One worker woken at a time: it wakes the next if more is queued. Waking an idle
        // thread costs the waker far more than the queueing, and a screen starts its
        // pictures in a burst from the loop's thread.
        wake = idle_ > 0 && !waking_;
        waking_ = waking_ || wake;
    }
    if (wake && !config_.inlineDecoding) queued_.notify_one();
}

PictureDecoder::JobId PictureDecoder::startDownload(HttpRequest request, Size shown, DecodeLimits limits) {
    std::shared_ptr<std::atomic<bool>> flag;
    const JobId id = newJob(flag);
    {
        std::lock_guard lock(queueMutex_);
        downloading_.emplace(id, Job{id, {}, shown, limits, flag});
    }
    // The workers are made off the loop's thread, once the fetcher has its first files
    // under way: a dozen threads take longer to make (about 30 us each here) than a
    // screen takes to ask for its data and pictures, and those requests go first.
    if (!fetcher_) {
        PictureFetcher::CacheMaker cache;
        if (!cacheFolder_.empty())
            cache = [folder = cacheFolder_, bytes = cacheBytes_] { return std::make_unique<PictureCache>(folder, bytes); };
        fetcher_ = std::make_unique<PictureFetcher>(
            makeTransport_, std::move(cache), [this](std::uint64_t job, HttpResult reply) { fetched(job, std::move(reply)); },
            [this] { ensureWorkersAside(); });
    }
    fetcher_->add(PictureFetcher::Fetch{id, std::move(request), std::move(flag)});
    return id;
}

void PictureDecoder::fetched(JobId id, HttpResult reply) {
    Job job;
    {
        std::lock_guard lock(queueMutex_);
        const auto it = downloading_.find(id);
        if (it == downloading_.end()) return;  // cancelled meanwhile
        job = std::move(it->second);
        downloading_.erase(it);
    }
    if (reply.completed && reply.status >= 200 && reply.status < 300) {
        job.bytes = std::move(reply.body);
        queue(std::move(job));
        return;
    }
    DecodeResult failed;
    failed.notDownloaded = true;
    failed.error = reply.completed ? "HTTP status " + std::to_string(reply.status) : std::move(reply.error);
    finishJob(id, std::move(failed));
}

void PictureDecoder::finishJob(JobId id, DecodeResult result) {
    {
        std::lock_guard lock(doneMutex_);
        done_.emplace_back(id, std::move(result));
    }
    if (wakeup_) wakeup_();
}

void PictureDecoder::await(JobId job, EventId event, DecodeResult* slot) {
    SHOP_ASSERT_MAIN_THREAD();
    auto it = waiters_.find(job);
    if (it == waiters_.end()) return;
    it->second.event = event;
    it->second.slot = slot;
}

void PictureDecoder::cancel(JobId job) {
    SHOP_ASSERT_MAIN_THREAD();
    auto it = waiters_.find(job);
    if (it == waiters_.end()) return;
    it->second.cancelled->store(true);
    waiters_.erase(it);
    bool downloading = false;
    {
        std::lock_guard lock(queueMutex_);
        queue_.erase(std::remove_if(queue_.begin(), queue_.end(), [job](const Job& j) { return j.id == job; }),
                     queue_.end());
        downloading = downloading_.erase(job) > 0;
    }
    if (downloading && fetcher_) fetcher_->poke();  // its transfer is dropped now
}

DecodeResult PictureDecoder::run(const Job& job) {
    const Size claimed = headerSize(job.bytes);
    // An unreadable header counts as large. The product is taken in 64 bits because 65535 x 65535
    // overflows an int. By default 1000 x 1000 is not large, but 1001 x 1000 is.
    const bool large = claimed.width <= 0 || claimed.height <= 0 ||
                       static_cast<std::uint64_t>(claimed.width) * static_cast<std::uint64_t>(claimed.height) >
                           config_.largePixels;
    std::unique_lock<std::mutex> largeLock(largeDecode_, std::defer_lock);
    if (large) {
        largeLock.lock();
        const int now = ++largeNow_;
        int seen = largeOverlap_.load();
        // Raises the recorded maximum; a failed exchange reloads seen.
        while (now > seen && !largeOverlap_.compare_exchange_weak(seen, now)) {
        }
    }
    DecodeResult result = runUnlocked(job);
    // Drops the count while largeLock is still held, so the next large decode does not count this
    // one.
    if (large) --largeNow_;
    return result;
}

DecodeResult PictureDecoder::runUnlocked(const Job& job) {
    DecodeOptions o;
    o.limits = job.limits;
    o.shown = job.shown;
    o.budget = &budget_;
    o.cancelled = job.cancelled.get();
    return decode(job.bytes, o);
}

void PictureDecoder::workerLoop() {
    // Background work: when cores are short, the frame loop's thread goes first.
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 5);
    pthread_setname_np(pthread_self(), "pic-decode");  // for profiles and debuggers
    for (;;) {
        Job job;
        bool wakeNext = false;
        {
            std::unique_lock lock(queueMutex_);
            while (!stopping_ && (queue_.empty() || spawning_)) {
                ++idle_;
                queued_.wait(lock);
                --idle_;
                waking_ = false;
            }
            if (stopping_) return;
            job = std::move(queue_.front());
            queue_.pop_front();
            wakeNext = !queue_.empty() && idle_ > 0 && !waking_;
            waking_ = waking_ || wakeNext;
        }
        if (wakeNext) queued_.notify_one();
        DecodeResult result = run(job);
        const JobId id = job.id;
        job = {};  // the file's bytes go now, not when the next job comes
        finishJob(id, std::move(result));
    }
}

void PictureDecoder::collect(const std::function<void(EventId)>& signal) {
    SHOP_ASSERT_MAIN_THREAD();
    if (config_.inlineDecoding) {
        std::deque<Job> jobs;
        {
            std::lock_guard lock(queueMutex_);
            jobs.swap(queue_);
        }
        for (auto& job : jobs) {
            DecodeResult r = run(job);
            std::lock_guard lock(doneMutex_);
            done_.emplace_back(job.id, std::move(r));
        }
    }
    std::vector<std::pair<JobId, DecodeResult>> finished;
    {
        std::lock_guard lock(doneMutex_);
        finished.swap(done_);
    }
    for (auto& [id, result] : finished) {
        auto it = waiters_.find(id);
        if (it == waiters_.end()) continue;  // cancelled: its task is gone
        Waiter w = it->second;
        waiters_.erase(it);
        if (!w.slot) continue;  // started, never awaited
        *w.slot = std::move(result);
        signal(w.event);
    }
}

// Counts queued, running and finished jobs alike; a cancelled job leaves the count at once, even
// if a worker is still on it.
std::size_t PictureDecoder::pending() const { return waiters_.size(); }

}  // namespace platform::pictures
