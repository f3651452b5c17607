#pragma once
// co_await decodePicture(decoder, bytes, shown): the task waits for the decoded picture
// as it waits for a transfer, while frames go on. The awaiter lives in the coroutine
// frame, so a task stopped while it waits cancels its job.
#include <optional>
#include <string>
#include <utility>

#include "platform/loop/scheduler.h"
#include "platform/loop/task.h"
#include "platform/pictures/decoder.h"

namespace platform::pictures {

class DecodePicture {
public:
    DecodePicture(PictureDecoder& decoder, std::string bytes, Size shown, DecodeLimits limits = {})
        : decoder_(decoder), bytes_(std::move(bytes)), shown_(shown), limits_(limits) {}
    // The file downloaded and decoded by the decoder (PictureDecoder::downloadsOffLoop()).
    DecodePicture(PictureDecoder& decoder, HttpRequest request, Size shown, DecodeLimits limits = {})
        : decoder_(decoder), request_(std::move(request)), shown_(shown), limits_(limits) {}
    DecodePicture(const DecodePicture&) = delete;
    DecodePicture& operator=(const DecodePicture&) = delete;
    ~DecodePicture() {
        if (job_) decoder_.cancel(job_);
    }

    bool await_ready() const noexcept { return false; }
    bool await_suspend(Task::Handle h) {
        job_ = request_ ? decoder_.startDownload(std::move(*request_), shown_, limits_)
                        : decoder_.start(std::move(bytes_), shown_, limits_);
        const std::uint64_t event = h.promise().scheduler->newEvent();
        decoder_.await(job_, event, &result_);
        return detail::suspendOnEvent(h, event);  // the frame loop signals it once decoded
    }
    DecodeResult await_resume() {
        job_ = 0;
        return std::move(result_);
    }

private:
    PictureDecoder& decoder_;
    std::string bytes_;
    std::optional<HttpRequest> request_;
    Size shown_;
    DecodeLimits limits_;
    PictureDecoder::JobId job_ = 0;
    DecodeResult result_;
};

inline DecodePicture decodePicture(PictureDecoder& decoder, std::string bytes, Size shown, DecodeLimits limits = {}) {
    return DecodePicture(decoder, std::move(bytes), shown, limits);
}

}  // namespace platform::pictures
