#pragma once
// One form POST to the shop server, awaited by a controller's task:
//
//     FormFields fields{{"phone", phone}, {"password", pw}};  // g++ 12 rejects a braced list in co_await
//     auto reply = co_await ServerRequest(*this, "/login", fields);
//     if (!reply.reachable) { ...offline branch...; co_return; }
//     auto data = PhotoData1::CreateFromJSON(reply.body);
//
// The form is built when the request is made: "content_type" and "Api" first, then the
// endpoint's fields in order; the URL is the stored "url" followed by the path, untouched.
// The transfer lives in the awaiting task's frame, so it is released on every way out.
#include <string>
#include <utility>
#include <vector>

#include "platform/loop/task.h"
#include "platform/net/records/envelopes.h"
#include "platform/scene/behaviour.h"

namespace shop {

using FormFields = std::vector<std::pair<std::string, std::string>>;

struct ServerReply {
    bool reachable = false;  // the network was reachable when the reply arrived
    std::string body;        // the reply body; "" when the exchange broke
    long httpStatus = 0;
    // The request's own "limit" field when it holds a count, else the reader's default:
    // pass it to PhotoData::CreateFromJSON so a list reply keeps no more than was asked.
    std::size_t recordLimit = platform::PhotoData::kMaxRecords;
};

// The request as it goes on the wire; exposed for tests and tools.
platform::HttpRequest buildServerRequest(platform::Behaviour& owner, const std::string& path, const FormFields& fields);

class ServerRequest {
public:
    ServerRequest(platform::Behaviour& owner, std::string path, const FormFields& fields);

    bool await_ready() const noexcept { return false; }
    void await_suspend(platform::Task::Handle h) { fetch_.await_suspend(h); }
    ServerReply await_resume();

private:
    platform::Behaviour& owner_;
    std::string path_;
    std::size_t recordLimit_;
    platform::Fetch fetch_;
};

}  // namespace shop
