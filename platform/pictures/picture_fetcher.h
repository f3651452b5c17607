#pragma once
// Downloads picture files on a thread of its own, over a transport of its own, and hands
// each reply to a callback on that thread. The picture decoder puts a finished file
// straight into its queue, so neither the request nor the reply waits for the frame
// loop, and the loop's thread spends a queued entry on a picture instead of a transfer.
// Transfers run side by side as the transport allows, so a slow link costs one round trip
// for a screen of pictures, not one per picture.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/net/transport.h"
#include "platform/pictures/picture_cache.h"

namespace platform::pictures {

class PictureFetcher {
public:
    struct Fetch {
        std::uint64_t id = 0;
        HttpRequest request;
        // Set by the owner when the file is no longer wanted; the transfer is then dropped
        // and `done` is not called for it.
        std::shared_ptr<std::atomic<bool>> cancelled;
    };
    // On the fetcher's thread, once for each fetch that was not cancelled.
    using Done = std::function<void(std::uint64_t id, HttpResult result)>;

    // The thread starts with the first fetch; `started` runs on it once that fetch is
    // under way.
    PictureFetcher(HttpTransport::Maker makeTransport, Done done, std::function<void()> started = {});
    // Made on the thread when it starts, so its folder is read off the loop's thread.
    // With a cache, a kept file is handed to `done` at once as a 200 reply, and once its
    // max-age has passed it is asked about (If-None-Match) behind that: a 304 keeps it for
    // another max-age, a new file replaces it for the next time it is asked for.
    using CacheMaker = std::function<std::unique_ptr<PictureCache>()>;
    PictureFetcher(HttpTransport::Maker makeTransport, CacheMaker makeCache, Done done,
                   std::function<void()> started = {});
    ~PictureFetcher();  // stop()
    PictureFetcher(const PictureFetcher&) = delete;
    PictureFetcher& operator=(const PictureFetcher&) = delete;

    // Any thread.
    void add(Fetch fetch);
    // A fetch was cancelled: the thread looks at once rather than at its next reply.
    void poke();
    // Drops every fetch and joins the thread; `done` is not called after this returns.
    void stop();

private:
    void run();
    void wake();  // with mutex_ held

    HttpTransport::Maker makeTransport_;
    CacheMaker makeCache_;
    Done done_;
    std::function<void()> started_;
    int wakeFd_ = -1;

    std::mutex mutex_;
    std::vector<Fetch> inbox_;
    bool stopping_ = false;
    bool waiting_ = false;  // the thread sleeps and has to be woken
    bool poked_ = false;
    std::thread thread_;
};

}  // namespace platform::pictures
