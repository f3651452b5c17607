/*
 * Extracts an archive on a worker thread and reports its end on the main loop. unpack() creates a
 * Job, starts the worker and returns an event; the worker stores its error in the Job and wakes
 * the loop, whose wake handler runs collect(). That joins the thread, saves the mark and signals
 * the event.
 */
#include "media/archive_unpack.h"

#include <spdlog/spdlog.h>

#include "platform/loop/app_context.h"
#include "platform/store/pref_store.h"

namespace shop {

namespace fs = std::filesystem;

MediaArchiveUnpacker::~MediaArchiveUnpacker() {
    if (worker_.joinable()) worker_.join();
}

// Empty when the size or time can't be read, which unpack() answers with 0.
std::string MediaArchiveUnpacker::markOf(const fs::path& archive) {
    std::error_code ec;
    const auto size = fs::file_size(archive, ec);
    if (ec) return {};
    const auto time = fs::last_write_time(archive, ec);
    if (ec) return {};
    return archive.string() + "|" + std::to_string(size) + "|" + std::to_string(time.time_since_epoch().count());
}

std::uint64_t MediaArchiveUnpacker::unpack(platform::AppContext& app, const fs::path& archive, const fs::path& folder,
                                           const platform::archive::Limits& limits) {
    if (!app_) {
        app_ = &app;
        link_ = std::make_shared<Link>();
        link_->wakeup = &app.wakeup();
        struct Closer {
            std::shared_ptr<Link> link;
            ~Closer() {
                std::lock_guard lock(link->m);
                link->wakeup = nullptr;
            }
        };
        auto closer = std::make_shared<Closer>();
        closer->link = link_;
        // The handler's copies of this pointer keep Closer alive; when the last one goes,
        // link->wakeup becomes null.
        app.addWakeHandler([this, closer] { collect(); });
    }
    if (job_) return job_->event;  // one run at a time; a second visit waits for it
    const std::string mark = markOf(archive);
    if (mark.empty() || app.prefs().getString(kMarkKey) == mark) return 0;
    auto job = std::make_shared<Job>();
    job->mark = mark;
    job->event = app.scheduler().newEvent();
    job_ = job;
    worker_ = std::thread([job, archive, folder, limits, link = link_] {
        job->error = platform::archive::extractArchiveFile(archive, folder, limits);
        // Set after error, so collect() reads error only once it is final.
        job->done = true;
        link->notify();
    });
    return job->event;
}

void MediaArchiveUnpacker::Link::notify() {
    // Held through the call, so Closer can't clear wakeup halfway.
    std::lock_guard lock(m);
    if (wakeup) wakeup->notify();
}

// On the main thread, between frames: hands the finished run to whoever waits for it.
void MediaArchiveUnpacker::collect() {
    if (!job_ || !job_->done) return;
    // Joined before job_ is released, since starting another run on a joinable worker_ would
    // terminate the program.
    worker_.join();
    auto job = std::move(job_);
    lastError_ = job->error;
    // A refused archive is remembered too: it stays refused until it changes.
    app_->prefs().setString(kMarkKey, job->mark);
    // Signalled last, when lastError_ is set and job_ is free for another run.
    app_->scheduler().signal(job->event);
}

}  // namespace shop
