#pragma once
// The media archive is unpacked on a thread of its own (a large archive would otherwise
// hold the frame for as long as it takes), streaming from its file, and only once per
// archive: the archive's size and time are remembered once it unpacked, and a visit that
// finds the same archive does nothing.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/archive/zip_reader.h"

namespace platform {
class AppContext;
class LoopWakeup;
}

namespace shop {

// The app-wide unpacker (app().state().get<MediaArchiveUnpacker>()). One archive at a time.
class MediaArchiveUnpacker {
public:
    MediaArchiveUnpacker() = default;
    MediaArchiveUnpacker(const MediaArchiveUnpacker&) = delete;
    MediaArchiveUnpacker& operator=(const MediaArchiveUnpacker&) = delete;
    ~MediaArchiveUnpacker();

    // Starts unpacking `archive` into `folder` (or joins the run already under way for
    // it). Returns the event to await for its end, or 0 when that archive, as it is now,
    // was unpacked before and nothing is to be done.
    std::uint64_t unpack(platform::AppContext& app, const std::filesystem::path& archive,
                         const std::filesystem::path& folder, const platform::archive::Limits& limits);
    bool busy() const { return job_ != nullptr; }
    // The last run's refusal ("" after a success).
    const std::string& lastError() const { return lastError_; }

    // The preference that remembers the archive last unpacked (path, size, time).
    static constexpr const char* kMarkKey = "monarunpacked";
    static std::string markOf(const std::filesystem::path& archive);

private:
    struct Job {
        std::atomic<bool> done{false};
        std::string error;
        std::string mark;
        std::uint64_t event = 0;
    };
    // How the worker wakes the loop. The app's wakeup goes before its state (where this
    // unpacker lives) when the app is taken down, so the link is cut by then: its closer
    // lives in the app's wake handlers, which go first.
    struct Link {
        std::mutex m;
        platform::LoopWakeup* wakeup = nullptr;
        void notify();
    };
    void collect();

    platform::AppContext* app_ = nullptr;
    std::shared_ptr<Link> link_;
    std::shared_ptr<Job> job_;
    std::thread worker_;
    std::string lastError_;
};

}  // namespace shop
