/*
 * Decodes a video with libmpv and hands out its frames as pictures in memory. open() only queues
 * the file; poll(), called repeatedly, takes in mpv's events, updates the cached state that the
 * getters report, and renders a picture when the update callback has flagged one. If a sound track
 * is wanted, a second mpv instance writes it to a temporary WAV file, whose path soundtrack()
 * gives once the file is complete.
 */
#include "platform/media/decoders/mpv_video.h"

#include <mpv/client.h>
#include <mpv/render.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <utility>

#include <unistd.h>

#include <spdlog/spdlog.h>

namespace platform {

namespace {

// A non-null render_ means that construction succeeded. After a failure error() tells why, and
// open(), seek() and poll() return without doing anything.
class MpvVideo : public VideoBackend {
public:
    explicit MpvVideo(const MpvOptions& o) : opts_(o) {
        mpv_ = mpv_create();
        if (!mpv_) {
            error_ = "the video decoder could not start";
            return;
        }
        // Set before mpv_initialize(), because some options, such as config, have no effect
        // afterwards. The vo value libmpv is what lets the render API supply the pictures. With
        // keep-open the last frame stays up at the end and eof-reached reports it, instead of the
        // file being unloaded; pause holds a newly opened clip until play().
        auto opt = [&](const char* k, const char* v) { mpv_set_option_string(mpv_, k, v); };
        opt("vo", "libmpv");
        opt("ao", opts_.audioOutput.c_str());
        opt("audio-fallback-to-null", "yes");
        opt("hwdec", "no");
        opt("keep-open", "yes");
        opt("hr-seek", "yes");
        opt("idle", "yes");
        opt("pause", "yes");
        opt("terminal", "no");
        opt("input-default-bindings", "no");
        opt("osc", "no");
        opt("ytdl", "no");
        opt("load-scripts", "no");
        opt("config", "no");
        if (mpv_initialize(mpv_) < 0) {
            error_ = "the video decoder could not start";
            return;
        }
        // The numbers 1 to 4 come back as reply_userdata, by which poll() tells the properties
        // apart. Each format must match the type poll() casts the data to: int for a flag, 64-bit
        // for the sizes.
        mpv_observe_property(mpv_, 1, "eof-reached", MPV_FORMAT_FLAG);
        mpv_observe_property(mpv_, 2, "duration", MPV_FORMAT_DOUBLE);
        mpv_observe_property(mpv_, 3, "dwidth", MPV_FORMAT_INT64);
        mpv_observe_property(mpv_, 4, "dheight", MPV_FORMAT_INT64);
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_SW)},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        if (mpv_render_context_create(&render_, mpv_, params) < 0) {
            render_ = nullptr;
            error_ = "the video renderer could not start";
            return;
        }
        // mpv may call this from a thread of its own and forbids calls into its API from there, so
        // it only sets an atomic flag for poll(). It holds a pointer to this object, which
        // therefore must stay at one address.
        mpv_render_context_set_update_callback(
            render_, [](void* self) { static_cast<MpvVideo*>(self)->wake_ = true; }, this);
    }

    ~MpvVideo() override {
        if (render_) mpv_render_context_free(render_);  // before the core goes
        if (mpv_) mpv_terminate_destroy(mpv_);
        dropSoundtrack();
    }

    void open(const std::string& path) override {
        if (!render_) return;
        error_.clear();
        path_ = path;
        eof_ = false;
        loaded_ = false;
        pendingSeek_ = -1;
        duration_ = 0;
        const char* cmd[] = {"loadfile", path.c_str(), "replace", nullptr};
        // Success here means only that the load was queued. Whether the file can be played shows
        // later, as a file-loaded or end-file event in poll().
        if (int r = mpv_command(mpv_, cmd); r < 0) error_ = mpv_error_string(r);
        if (opts_.soundtrack) startSoundtrack(path);
    }
    // Empty while the file is still being written, so a caller does not pick up half a track.
    std::string soundtrack() const override { return soundtrackReady_ ? soundtrackFile_ : std::string(); }
    void play() override { setFlag("pause", false); }
    void pause() override { setFlag("pause", true); }
    void setLoop(bool on) override {
        if (on == loop_ || !mpv_) return;
        loop_ = on;
        mpv_set_property_string(mpv_, "loop-file", on ? "inf" : "no");
    }
    void seek(double seconds) override {
        if (!render_) return;
        // mpv takes no seek before the file is loaded: it is made once it is.
        if (!loaded_) {
            pendingSeek_ = std::max(0.0, seconds);
            return;
        }
        // A time before the start means the start (mpv reads negative times from the end).
        std::string t = std::to_string(std::max(0.0, seconds));
        // The exact flag lands on the requested time rather than on a nearby keyframe.
        const char* cmd[] = {"seek", t.c_str(), "absolute+exact", nullptr};
        mpv_command(mpv_, cmd);
        // Cleared here so that atEnd() does not go on reporting the old end until mpv's property
        // event arrives.
        eof_ = false;
    }
    double time() const override {
        // Until the file is loaded, the time asked for is reported as the current one.
        if (!loaded_ && pendingSeek_ >= 0) return pendingSeek_;
        double t = 0;
        if (mpv_ && mpv_get_property(mpv_, "time-pos", MPV_FORMAT_DOUBLE, &t) < 0) return 0;
        return t;
    }
    double duration() const override { return duration_; }
    bool atEnd() const override { return eof_; }
    std::string error() const override { return error_; }

    bool poll(PicturePtr& frame) override {
        if (!render_) return false;
        pollSoundtrack();
        while (true) {
            // A timeout of 0 returns at once. The event's data is valid only until the next call
            // on the same handle, so values are copied out within the loop.
            mpv_event* e = mpv_wait_event(mpv_, 0);
            if (e->event_id == MPV_EVENT_NONE) break;
            if (e->event_id == MPV_EVENT_FILE_LOADED) {
                loaded_ = true;
                // loaded_ is already true here, so seek() issues the command instead of storing
                // the time again.
                if (pendingSeek_ >= 0) seek(std::exchange(pendingSeek_, -1.0));
            } else if (e->event_id == MPV_EVENT_END_FILE) {
                auto* end = static_cast<mpv_event_end_file*>(e->data);
                // A file also ends by being replaced or by playing out; only a real failure sets
                // the error.
                if (end->reason == MPV_END_FILE_REASON_ERROR) {
                    error_ = mpv_error_string(end->error);
                    spdlog::warn("video {}: {}", path_, error_);
                }
            } else if (e->event_id == MPV_EVENT_PROPERTY_CHANGE) {
                auto* p = static_cast<mpv_event_property*>(e->data);
                // A property without a value at the moment carries no data, and the last known one
                // is kept.
                if (!p->data) continue;
                switch (e->reply_userdata) {
                    case 1: eof_ = *static_cast<int*>(p->data) != 0; break;
                    case 2: duration_ = *static_cast<double*>(p->data); break;
                    case 3: vw_ = static_cast<int>(*static_cast<std::int64_t*>(p->data)); break;
                    case 4: vh_ = static_cast<int>(*static_cast<std::int64_t*>(p->data)); break;
                }
            }
        }
        // Cleared before rendering: a callback that arrives during the work below sets it again,
        // and the next poll() sees it.
        if (!wake_.exchange(false)) return false;
        if (!(mpv_render_context_update(render_) & MPV_RENDER_UPDATE_FRAME)) return false;
        if (vw_ <= 0 || vh_ <= 0) return false;
        int w = vw_, h = vh_;
        // Scales down in proportion, never up: with maxWidth 1280, a 1920x1080 video becomes
        // 1280x720. The product is taken in long long, so large sizes do not overflow an int.
        if (w > opts_.maxWidth) {
            h = static_cast<int>(static_cast<long long>(h) * opts_.maxWidth / w);
            w = opts_.maxWidth;
        }
        // A new picture for each frame, so one handed out earlier is not overwritten while its
        // holder still shows it.
        auto pic = std::make_shared<Picture>();
        pic->width = w;
        pic->height = h;
        pic->pixels.resize(static_cast<std::size_t>(w) * h);
        int size[2] = {w, h};
        // Bytes per row at four bytes a pixel: 1280 pixels give 5120.
        std::size_t stride = static_cast<std::size_t>(w) * 4;
        int block = 0;  // never wait for the frame's display time: our loop paces itself
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_SW_SIZE, size},
            {MPV_RENDER_PARAM_SW_FORMAT, const_cast<char*>("bgr0")},
            {MPV_RENDER_PARAM_SW_STRIDE, &stride},
            {MPV_RENDER_PARAM_SW_POINTER, pic->pixels.data()},
            {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &block},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        if (mpv_render_context_render(render_, params) < 0) return false;
        for (auto& px : pic->pixels) px |= 0xFF000000u;  // bgr0 leaves the alpha byte 0
        frame = std::move(pic);
        return true;
    }

private:
    // The clip's sound goes to the app's sound output rather than a device of mpv's own,
    // so it mixes with the app's other voices and the app-wide pause holds it: a second,
    // silent decoder writes the sound track as a WAV file, as fast as it decodes.
    void startSoundtrack(const std::string& path) {
        // Ends a decoder still writing the previous clip and removes its file.
        dropSoundtrack();
        // Shared by all instances; together with the process id it keeps file names apart, for
        // example "-4242-0.wav" and then "-4242-1.wav". A failure further down leaves error_
        // alone, so the picture still plays and soundtrack() stays empty.
        static std::atomic<int> counter{0};
        soundtrackFile_ = (std::filesystem::temp_directory_path() /
                           ("shopclient-soundtrack-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".wav"))
                              .string();
        dump_ = mpv_create();
        if (!dump_) return;
        auto opt = [&](const char* k, const char* v) { mpv_set_option_string(dump_, k, v); };
        opt("vo", "null");
        opt("vid", "no");
        opt("ao", "pcm");
        opt("ao-pcm-file", soundtrackFile_.c_str());
        opt("audio-format", "s16");
        opt("audio-channels", "stereo");
        opt("audio-samplerate", "44100");
        opt("untimed", "yes");
        opt("terminal", "no");
        opt("config", "no");
        opt("load-scripts", "no");
        opt("ytdl", "no");
        opt("idle", "no");
        if (mpv_initialize(dump_) < 0) {
            mpv_terminate_destroy(dump_);
            dump_ = nullptr;
            return;
        }
        const char* cmd[] = {"loadfile", path.c_str(), "replace", nullptr};
        if (mpv_command(dump_, cmd) < 0) {
            mpv_terminate_destroy(dump_);
            dump_ = nullptr;
        }
    }

    void pollSoundtrack() {
        if (!dump_) return;
        while (true) {
            mpv_event* e = mpv_wait_event(dump_, 0);
            if (e->event_id == MPV_EVENT_NONE) return;
            if (e->event_id != MPV_EVENT_END_FILE) continue;
            auto* end = static_cast<mpv_event_end_file*>(e->data);
            // Read before the handle is destroyed, since the event data goes with it. A decode
            // that broke off does not count as a whole track.
            const bool whole = end->reason == MPV_END_FILE_REASON_EOF;
            mpv_terminate_destroy(dump_);  // closes the WAV file and writes its header
            dump_ = nullptr;
            // With an error code, file_size() does not throw but returns the largest possible
            // value on failure. That would pass the size test, which is why ec is checked too.
            std::error_code ec;
            // A clip without sound leaves no file, or a bare header.
            soundtrackReady_ = whole && std::filesystem::file_size(soundtrackFile_, ec) > 44 && !ec;
            if (!soundtrackReady_) {
                std::filesystem::remove(soundtrackFile_, ec);
                soundtrackFile_.clear();
            }
            return;
        }
    }

    // The decoder goes first, so that nothing writes to the file any more when it is removed. Also
    // used by the destructor, hence the non-throwing remove().
    void dropSoundtrack() {
        if (dump_) mpv_terminate_destroy(dump_);
        dump_ = nullptr;
        soundtrackReady_ = false;
        std::error_code ec;
        if (!soundtrackFile_.empty()) std::filesystem::remove(soundtrackFile_, ec);
        soundtrackFile_.clear();
    }

    void setFlag(const char* name, bool on) {
        if (!mpv_) return;
        // MPV_FORMAT_FLAG is read as an int, so a bool's address would not do.
        int v = on ? 1 : 0;
        mpv_set_property(mpv_, name, MPV_FORMAT_FLAG, &v);
    }

    MpvOptions opts_;
    mpv_handle* mpv_ = nullptr;
    mpv_render_context* render_ = nullptr;
    std::atomic<bool> wake_{false};
    std::string error_;
    std::string path_;
    bool eof_ = false;
    bool loaded_ = false;
    // Negative means that no seek is waiting; seek() stores nothing below 0.
    double pendingSeek_ = -1;
    bool loop_ = false;
    double duration_ = 0;
    int vw_ = 0, vh_ = 0;
    // Set only while the sound track is being written; pollSoundtrack() clears it at the end.
    mpv_handle* dump_ = nullptr;
    std::string soundtrackFile_;
    bool soundtrackReady_ = false;
};

}  // namespace

// The result is non-null even if mpv failed to start; callers learn of that through error().
std::unique_ptr<VideoBackend> makeMpvVideo(const MpvOptions& options) { return std::make_unique<MpvVideo>(options); }

}  // namespace platform
