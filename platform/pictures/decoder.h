#pragma once
// Decodes downloaded pictures off the frame. One app-wide object: worker threads take
// jobs in the order they came, and the frame loop collects what is done, on the main
// thread, handing each result to the task that waits for it. Every picture it makes
// counts against one byte budget. Given a way to make transports, it also downloads the
// files, on a fetching thread with connections of its own (picture_fetcher.h): a screen's
// thirty pictures then cost the loop's thread a queued job each instead of a transfer each.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/net/transport.h"
#include "platform/pictures/budget.h"
#include "platform/pictures/decode.h"
#include "platform/pictures/picture_fetcher.h"

namespace platform::pictures {

class PictureDecoder {
public:
    using JobId = std::uint64_t;
    using EventId = std::uint64_t;  // what the waiting task awaits; collect() hands it back

    struct Config {
        std::size_t budgetBytes = 64u << 20;
        // Decodes run side by side, but a file whose header claims more than
        // largePixels (or none at all) waits until no other such file is being decoded:
        // those are the ones whose working memory runs into the hundreds of MB. A
        // screen of pictures decodes about as fast as there are workers, and a small
        // file costs little beside its pixels (a 1 MP progressive JPEG keeps about
        // 6 MB of tables), so up to twelve run at once: on a 15-core machine the home
        // feed's last picture came sooner with twelve than with eight or with fourteen.
        int workers = std::clamp(static_cast<int>(std::thread::hardware_concurrency()) - 1, 2, 12);
        std::size_t largePixels = 1000 * 1000;
        // No thread: jobs are decoded by collect(), in the frame loop. For tests that
        // want every step in a known frame.
        bool inlineDecoding = false;
    };

    PictureDecoder() : PictureDecoder(Config{}) {}
    explicit PictureDecoder(Config config);
    ~PictureDecoder();  // stop()
    // Drops queued jobs, stops a decode under way at its next row and joins the workers;
    // the wakeup is not called after this returns.
    void stop();
    PictureDecoder(const PictureDecoder&) = delete;
    PictureDecoder& operator=(const PictureDecoder&) = delete;

    // Called from a worker whenever a job is done, so a frame loop that sleeps until
    // something happens wakes up to collect it. Set it before the first job: the workers
    // read it without a lock.
    void setWakeup(std::function<void()> wakeup);
    // Switches between a worker thread and decoding in collect(); only while idle.
    void setInline(bool inlineDecoding);
    // How the fetching thread gets its transport, made with the first download. Before the
    // first job; empty (the default) leaves downloading to the loop.
    void setDownloads(HttpTransport::Maker makeTransport);
    // Keeps downloaded files in `folder` between runs, at most `maxBytes` of them
    // (picture_cache.h). Before the first download; without it every start downloads anew.
    void setCache(std::filesystem::path folder, std::uint64_t maxBytes);
    // Whether startDownload() may be used: a transport to download with, not decoding inline.
    bool downloadsOffLoop() const { return static_cast<bool>(makeTransport_) && !config_.inlineDecoding; }

    // Main thread. `bytes` is moved to the worker; the job keeps its own copy of the limits.
    JobId start(std::string bytes, Size shown, DecodeLimits limits = {});
    // Main thread, when downloadsOffLoop(): the fetching thread fetches `request` and a
    // worker decodes the reply. A broken transfer or a status other than 2xx gives
    // notDownloaded.
    JobId startDownload(HttpRequest request, Size shown, DecodeLimits limits = {});
    // The result is written to `*slot` and `event` handed to collect()'s callback.
    void await(JobId job, EventId event, DecodeResult* slot);
    // Forgets a job; a decode already running stops at its next row.
    void cancel(JobId job);

    // Main thread, once per frame: every finished job that is still awaited gets its
    // result, then its event goes to `signal`. A resumed task may start or cancel jobs.
    void collect(const std::function<void(EventId)>& signal);

    PictureBudget& budget() { return budget_; }
    // The most large files (see Config::largePixels) ever decoded at one time.
    int largestLargeOverlap() const { return largeOverlap_.load(); }
    std::size_t pending() const;  // started and not yet collected

private:
    struct Job {
        JobId id;
        std::string bytes;
        Size shown;
        DecodeLimits limits;
        std::shared_ptr<std::atomic<bool>> cancelled;
    };
    struct Waiter {
        EventId event = 0;
        DecodeResult* slot = nullptr;
        std::shared_ptr<std::atomic<bool>> cancelled;
    };
    void workerLoop();
    JobId newJob(std::shared_ptr<std::atomic<bool>>& cancelled);  // main thread: a waiter and its flag
    void queue(Job job);  // hands a job with its file to the workers; any thread
    void finishJob(JobId id, DecodeResult result);  // any thread
    // On the fetcher's thread: the file of a download job came, or did not.
    void fetched(JobId id, HttpResult reply);
    DecodeResult run(const Job& job);
    DecodeResult runUnlocked(const Job& job);
    void ensureWorkers();
    void ensureWorkersAside();  // from another thread than the loop's: one worker makes the rest
    bool stopping();

    Config config_;
    PictureBudget budget_;
    std::function<void()> wakeup_;
    HttpTransport::Maker makeTransport_;
    std::filesystem::path cacheFolder_;  // empty: none
    std::uint64_t cacheBytes_ = 0;
    // Made with the first download. One thread: on this machine's loopback feed, two,
    // four and six fetchers all came out no faster than one.
    std::unique_ptr<PictureFetcher> fetcher_;

    // The queue and the finished jobs have a lock each: with a dozen workers, one lock
    // for both kept the loop's thread waiting in start() and collect().
    std::mutex queueMutex_;
    std::condition_variable queued_;
    std::deque<Job> queue_;
    std::unordered_map<JobId, Job> downloading_;  // download jobs whose file is on its way
    bool stopping_ = false;
    bool spawning_ = false;  // workers are being made: those made wait
    int idle_ = 0;         // workers waiting for a job
    bool waking_ = false;  // one of them has been woken and has not looked yet
    std::mutex doneMutex_;
    std::vector<std::pair<JobId, DecodeResult>> done_;
    std::mutex workersMutex_;  // the loop's thread or the fetcher's makes the workers
    std::vector<std::thread> workers_;
    std::mutex largeDecode_;  // held by a worker decoding a large file
    std::atomic<int> largeNow_{0};
    std::atomic<int> largeOverlap_{0};

    // Main thread only.
    JobId nextId_ = 1;
    std::unordered_map<JobId, Waiter> waiters_;
};

}  // namespace platform::pictures
