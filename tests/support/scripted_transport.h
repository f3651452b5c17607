#pragma once
// A transport for unit tests: records every request and lets the test answer each one
// by id, the oldest pending one, or by rules on the URL path. Answers are collected by
// the next takeFinished(), as after a real poll().
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/net/transport.h"
#include "platform/util/hex.h"

namespace testing_support {

struct RecordedRequest {
    platform::TransferId id = 0;
    platform::HttpRequest::Method method = platform::HttpRequest::Method::Get;
    std::string url;
    std::string body;
    std::string contentType;
    platform::HttpRequest::Sink sink = platform::HttpRequest::Sink::Memory;
    std::string filePath;

    bool isPost() const { return method == platform::HttpRequest::Method::Post; }
    // The URL's path: what follows the host, without query or fragment.
    std::string path() const {
        const auto scheme = url.find("://");
        const auto start = url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
        if (start == std::string::npos) return "/";
        return url.substr(start, url.find_first_of("?#", start) - start);
    }
    // The form body decoded into its fields, in order.
    std::vector<std::pair<std::string, std::string>> fields() const {
        std::vector<std::pair<std::string, std::string>> out;
        std::size_t at = 0;
        while (at < body.size()) {
            std::size_t end = body.find('&', at);
            if (end == std::string::npos) end = body.size();
            const std::string_view pair(body.data() + at, end - at);
            const auto eq = pair.find('=');
            out.emplace_back(decode(pair.substr(0, eq)),
                             eq == std::string_view::npos ? std::string() : decode(pair.substr(eq + 1)));
            at = end + 1;
        }
        return out;
    }
    // The value of the first field named so; "" when there is none.
    std::string field(std::string_view name) const {
        for (auto& [n, v] : fields()) {
            if (n == name) return v;
        }
        return {};
    }
    bool hasField(std::string_view name) const {
        const auto all = fields();
        return std::any_of(all.begin(), all.end(), [&](const auto& f) { return f.first == name; });
    }

private:
    static std::string decode(std::string_view text) {
        std::string out;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '+') {
                out += ' ';
                continue;
            }
            if (text[i] == '%' && i + 2 < text.size() && platform::hexValue(text[i + 1]) >= 0 && platform::hexValue(text[i + 2]) >= 0) {
                out += static_cast<char>(platform::hexValue(text[i + 1]) * 16 + platform::hexValue(text[i + 2]));
                i += 2;
                continue;
            }
            out += text[i];
        }
        return out;
    }
};

class ScriptedTransport final : public platform::HttpTransport {
public:
    // --- answering ---

    // Answers a pending transfer with a complete reply.
    void reply(platform::TransferId id, long status, std::string body) {
        platform::HttpResult r;
        r.completed = true;
        r.status = status;
        r.body = std::move(body);
        finish(id, std::move(r));
    }
    // Answers the oldest pending transfer with status 200 (or the one given).
    platform::TransferId replyNext(std::string body, long status = 200) {
        const auto id = oldestPending();
        reply(id, status, std::move(body));
        return id;
    }
    // Ends a pending transfer as broken (reset connection, refused, over the cap...).
    void fail(platform::TransferId id, std::string error = "connection reset") {
        platform::HttpResult r;
        r.error = std::move(error);
        finish(id, std::move(r));
    }
    platform::TransferId failNext(std::string error = "connection reset") {
        const auto id = oldestPending();
        fail(id, std::move(error));
        return id;
    }
    // Any result. A complete 2xx reply to a download writes its body into the file
    // asked for and, like the real transport, hands back no body.
    void finish(platform::TransferId id, platform::HttpResult result) {
        const auto it = pending_.find(id);
        if (it == pending_.end()) {
            throw std::logic_error("ScriptedTransport: no pending transfer " + std::to_string(id));
        }
        const RecordedRequest& request = requests_.at(it->second);
        if (request.sink == platform::HttpRequest::Sink::File && result.completed && result.status >= 200 &&
            result.status < 300) {
            std::ofstream(request.filePath, std::ios::binary | std::ios::trunc) << result.body;
            result.body.clear();
        }
        progress_.erase(id);
        pending_.erase(it);
        finished_.emplace_back(id, std::move(result));
    }

    // Requests whose URL path ends with pathSuffix are answered as soon as they start
    // ("/login" matches "http://h/api//login"). The first matching rule wins; a rule
    // added with once = true is used up by its first match.
    void onPath(std::string pathSuffix, long status, std::string body, bool once = false) {
        platform::HttpResult r;
        r.completed = true;
        r.status = status;
        r.body = std::move(body);
        rules_.push_back({std::move(pathSuffix), std::move(r), once});
    }
    void onPathFail(std::string pathSuffix, std::string error = "connection reset", bool once = false) {
        platform::HttpResult r;
        r.error = std::move(error);
        rules_.push_back({std::move(pathSuffix), std::move(r), once});
    }
    void clearRules() { rules_.clear(); }

    // Progress shown for a pending download.
    void setProgress(platform::TransferId id, std::uint64_t received, std::uint64_t total) {
        progress_[id] = {received, total};
    }

    // --- inspection ---

    // Ids not answered and not cancelled, oldest first.
    std::vector<platform::TransferId> pending() const {
        std::vector<platform::TransferId> ids;
        for (const auto& entry : pending_) ids.push_back(entry.first);
        return ids;
    }
    bool hasPending() const { return !pending_.empty(); }
    // Every request started so far, in order, answered or not.
    const std::vector<RecordedRequest>& requests() const { return requests_; }
    const RecordedRequest& lastRequest() const {
        if (requests_.empty()) throw std::logic_error("ScriptedTransport: no request yet");
        return requests_.back();
    }
    const RecordedRequest& request(platform::TransferId id) const {
        for (const auto& r : requests_) {
            if (r.id == id) return r;
        }
        throw std::logic_error("ScriptedTransport: unknown transfer " + std::to_string(id));
    }
    // Requests whose URL path ends with pathSuffix, in order.
    std::vector<RecordedRequest> requestsTo(std::string_view pathSuffix) const {
        std::vector<RecordedRequest> out;
        for (const auto& r : requests_) {
            if (endsWith(r.path(), pathSuffix)) out.push_back(r);
        }
        return out;
    }
    // Transfers dropped by cancel() before their result was collected, in order.
    const std::vector<platform::TransferId>& cancelled() const { return cancelled_; }
    bool wasCancelled(platform::TransferId id) const {
        return std::find(cancelled_.begin(), cancelled_.end(), id) != cancelled_.end();
    }
    int pollCount() const { return polls_; }

    // --- HttpTransport ---

    platform::TransferId start(platform::HttpRequest request) override {
        const platform::TransferId id = nextId_++;
        RecordedRequest r;
        r.id = id;
        r.method = request.method;
        r.url = std::move(request.url);
        r.body = std::move(request.body);
        r.contentType = std::move(request.contentType);
        r.sink = request.sink;
        r.filePath = std::move(request.filePath);
        const std::string path = r.path();
        requests_.push_back(std::move(r));
        pending_.emplace(id, requests_.size() - 1);
        for (auto rule = rules_.begin(); rule != rules_.end(); ++rule) {
            if (!endsWith(path, rule->pathSuffix)) continue;
            platform::HttpResult result = rule->result;
            if (rule->once) rules_.erase(rule);
            finish(id, std::move(result));
            break;
        }
        return id;
    }

    void cancel(platform::TransferId id) override {
        if (pending_.erase(id) != 0) {
            progress_.erase(id);
            cancelled_.push_back(id);
            return;
        }
        const auto before = finished_.size();
        std::erase_if(finished_, [id](const auto& f) { return f.first == id; });
        if (finished_.size() != before) cancelled_.push_back(id);
    }

    void poll() override { ++polls_; }

    std::vector<std::pair<platform::TransferId, platform::HttpResult>> takeFinished() override {
        std::vector<std::pair<platform::TransferId, platform::HttpResult>> out;
        out.swap(finished_);
        return out;
    }

    std::optional<platform::TransferProgress> progress(platform::TransferId id) const override {
        if (pending_.count(id) == 0) return std::nullopt;
        const auto it = progress_.find(id);
        return it == progress_.end() ? platform::TransferProgress{} : it->second;
    }

    std::size_t inFlight() const override { return pending_.size(); }

private:
    struct Rule {
        std::string pathSuffix;
        platform::HttpResult result;
        bool once = false;
    };

    static bool endsWith(std::string_view text, std::string_view suffix) {
        return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
    }

    platform::TransferId oldestPending() const {
        if (pending_.empty()) throw std::logic_error("ScriptedTransport: nothing pending");
        return pending_.begin()->first;
    }

    platform::TransferId nextId_ = 1;
    std::vector<RecordedRequest> requests_;
    std::map<platform::TransferId, std::size_t> pending_;  // id -> index in requests_; ids grow, so oldest first
    std::map<platform::TransferId, platform::TransferProgress> progress_;
    std::vector<std::pair<platform::TransferId, platform::HttpResult>> finished_;
    std::vector<platform::TransferId> cancelled_;
    std::vector<Rule> rules_;
    int polls_ = 0;
};

}  // namespace testing_support
