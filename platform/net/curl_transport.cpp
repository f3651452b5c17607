#include "platform/net/curl_transport.h"

#include <curl/curl.h>
#include <spdlog/spdlog.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <unordered_map>

#include "platform/net/url_policy.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// unique_ptr does not call its deleter on null, so none of these deleters has to check for it.
struct EasyDeleter {
    void operator()(CURL* e) const { curl_easy_cleanup(e); }
};
struct MultiDeleter {
    void operator()(CURLM* m) const { curl_multi_cleanup(m); }
};
struct ShareDeleter {
    void operator()(CURLSH* s) const { curl_share_cleanup(s); }
};
struct SlistDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
// The result of fclose is lost here, so succeed() flushes first to learn of a failed write.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using EasyPtr = std::unique_ptr<CURL, EasyDeleter>;
using MultiPtr = std::unique_ptr<CURLM, MultiDeleter>;
using SharePtr = std::unique_ptr<CURLSH, ShareDeleter>;
using SlistPtr = std::unique_ptr<curl_slist, SlistDeleter>;
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Idle easy handles kept for reuse; more than this are freed.
constexpr std::size_t kIdlePoolSize = 8;
// A reply's header lines kept for the caller; more are read and dropped.
constexpr std::size_t kMaxReplyHeaders = 100;

// libcurl's global setup has to precede its other calls. Each Impl constructor comes through here,
// and call_once makes later or concurrent ones harmless.
void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Callers pass the request's own method, so a POST that a redirect turned into a GET is still
// logged as POST.
const char* methodName(HttpRequest::Method method) {
    return method == HttpRequest::Method::Post ? "POST" : "GET";
}

// Other 3xx replies, such as 304, name no new place to go and are delivered as ordinary replies.
bool isRedirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

long long millisecondsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

}  // namespace

struct CurlTransport::Impl {
    struct Transfer {
        TransferId id = 0;
        HttpRequest request;
        bool post = false;  // method of the current hop; a redirect may turn a POST into a GET
        EasyPtr easy;
        SlistPtr headers;
        std::string body;
        std::vector<std::pair<std::string, std::string>> replyHeaders;
        FilePtr file;
        std::string partPath;
        std::uint64_t resumeFrom = 0;  // bytes already in the partial file that this hop continues
        std::string resumeValidator;   // what the partial file's reply was (ETag or Last-Modified)
        std::string validator;         // this hop's own
        std::int64_t rangeStart = -1;  // this hop's Content-Range start
        bool hopChecked = false;       // the first body bytes of this hop were judged
        long hopStatus = 0;
        std::uint64_t received = 0;
        std::uint64_t cap = 0;
        int redirects = 0;
        bool overCap = false;
        bool writeFailed = false;
        bool plainHttp = false;
        bool refusedSocket = false;
        bool leftPlainHttp = false;  // some hop was https: plain http is refused from then on
        int sendsThisHop = 0;        // times libcurl was about to send this hop's request
        bool resendRefused = false;
        std::string hostAndPath;
        std::string origin;
        Clock::time_point started;
        char errorText[CURL_ERROR_SIZE] = {};
    };

    CurlTransportOptions options;
    // Declaration order matters: members are destroyed from the bottom up, so the easy handles in
    // `active` and `idle` go before the multi and share handles they were attached to.
    SharePtr share;
    MultiPtr multi;
    std::vector<EasyPtr> idle;
    std::unordered_map<TransferId, std::unique_ptr<Transfer>> active;
    std::vector<std::pair<TransferId, HttpResult>> finished;
    TransferId nextId = 1;

    explicit Impl(CurlTransportOptions opts) : options(std::move(opts)) {
        initCurlOnce();
        share.reset(curl_share_init());
        // Lets a TLS session set up by one easy handle be resumed by another. No lock callbacks
        // are set, which holds only while a single thread uses the share.
        if (share) curl_share_setopt(share.get(), CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
        multi.reset(curl_multi_init());
        if (multi) {
            // Transfers beyond this limit are not refused; libcurl queues them until a connection
            // to the host is free.
            curl_multi_setopt(multi.get(), CURLMOPT_MAX_HOST_CONNECTIONS, options.maxConnectionsPerHost);
        }
    }

    ~Impl() {
        for (auto& [id, transfer] : active) {
            // Handles must leave the multi before they are cleaned up. `multi` is not null here,
            // because start() adds nothing to `active` without it.
            curl_multi_remove_handle(multi.get(), transfer->easy.get());
            discardFile(*transfer);
        }
    }

    spdlog::logger& log() const { return options.logger ? *options.logger : *spdlog::default_logger_raw(); }

    // --- libcurl callbacks: they only touch the transfer's own buffers ---

    // Header lines of each reply: the validator a partial file is resumed on, and where a
    // ranged reply starts.
    static size_t onHeader(char* data, size_t size, size_t count, void* user) {
        auto& t = *static_cast<Transfer*>(user);
        const size_t bytes = size * count;
        std::string_view line(data, bytes);
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
        keepReplyLine(t, line);
        auto value = [&](std::string_view name) -> std::optional<std::string_view> {
            if (line.size() <= name.size() || line[name.size()] != ':') return std::nullopt;
            for (std::size_t i = 0; i < name.size(); ++i)
                if (std::tolower(static_cast<unsigned char>(line[i])) != name[i]) return std::nullopt;
            std::string_view v = line.substr(name.size() + 1);
            while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
            return v;
        };
        if (line.rfind("HTTP/", 0) == 0) {  // a new reply (a hop, or after an interim one)
            t.validator.clear();
            t.rangeStart = -1;
        } else if (auto etag = value("etag")) {
            t.validator = std::string(*etag);
        } else if (auto modified = value("last-modified"); modified && t.validator.empty()) {
            t.validator = std::string(*modified);
        } else if (auto range = value("content-range"); range && range->rfind("bytes ", 0) == 0) {
            t.rangeStart = static_cast<std::int64_t>(std::strtoull(std::string(range->substr(6)).c_str(), nullptr, 10));
        }
        // Only printable text goes back out as If-Range.
        if (std::any_of(t.validator.begin(), t.validator.end(), [](char c) { return c < 0x20 || c == 0x7f; }))
            t.validator.clear();
        return bytes;
    }

    static size_t onData(char* data, size_t size, size_t count, void* user) {
        auto& t = *static_cast<Transfer*>(user);
        const size_t bytes = size * count;
        if (bytes == 0) return 0;
        if (!t.hopChecked) {
            t.hopChecked = true;
            curl_easy_getinfo(t.easy.get(), CURLINFO_RESPONSE_CODE, &t.hopStatus);
            if (t.file && t.resumeFrom > 0) {
                if (t.hopStatus == 206 && t.rangeStart != static_cast<std::int64_t>(t.resumeFrom)) {
                    t.writeFailed = true;  // the rest of something else
                    return CURL_WRITEFUNC_ERROR;
                }
                if (t.hopStatus != 206) {
                    // The whole file came instead (it changed, or the host takes no ranges).
                    std::fflush(t.file.get());
                    if (::ftruncate(::fileno(t.file.get()), 0) != 0 || std::fseek(t.file.get(), 0, SEEK_SET) != 0) {
                        t.writeFailed = true;
                        return CURL_WRITEFUNC_ERROR;
                    }
                    t.resumeFrom = 0;
                }
            }
        }
        if (bytes > t.cap - t.resumeFrom - t.received) {
            t.overCap = true;
            return CURL_WRITEFUNC_ERROR;
        }
        if (t.file) {
            if (std::fwrite(data, 1, bytes, t.file.get()) != bytes) {
                t.writeFailed = true;
                return CURL_WRITEFUNC_ERROR;
            }
        } else {
            t.body.append(data, bytes);
        }
        t.received += bytes;
        return bytes;
    }

    // Keeps a header line of the reply for the caller. A status line starts a new set, so
    // what is kept is the last hop's (a redirect's or an interim 100's lines are dropped).
    static void keepReplyLine(Transfer& t, std::string_view line) {
        if (line.starts_with("HTTP/")) {
            t.replyHeaders.clear();
            return;
        }
        const auto colon = line.find(':');
        if (colon == std::string_view::npos || t.replyHeaders.size() >= kMaxReplyHeaders) return;
        std::string name(line.substr(0, colon));
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
        t.replyHeaders.emplace_back(std::move(name), std::string(value));
    }

    // Second line of the loopback rule: even if a name resolves somewhere unexpected,
    // a plain http connection only ever goes to a loopback address.
    static curl_socket_t onOpenSocket(void* user, curlsocktype purpose, curl_sockaddr* address) {
        auto& t = *static_cast<Transfer*>(user);
        // Runs for the address libcurl is about to connect to, after name lookup, so it judges the
        // real target and not the name in the URL.
        if (purpose == CURLSOCKTYPE_IPCXN && t.plainHttp && !isLoopbackAddress(&address->addr)) {
            t.refusedSocket = true;
            return CURL_SOCKET_BAD;
        }
        // Close-on-exec keeps child processes of the app from inheriting the connection.
        return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
    }

    // libcurl silently sends a request again on a fresh connection when a reused one
    // turns out dead before any reply byte came. The shop may already have acted on the
    // first copy (a cart line, a comment), so a request goes out at most once: a second
    // send of the same hop ends the transfer as a broken reply instead.
    static int onBeforeSend(void* user, char*, char*, int, int) {
        auto& t = *static_cast<Transfer*>(user);
        // The count belongs to the hop: the first send makes it 1 and passes, a second makes it 2
        // and aborts. followRedirect() zeroes it, so the next hop may send once as well.
        if (++t.sendsThisHop > 1) {
            t.resendRefused = true;
            return CURL_PREREQFUNC_ABORT;
        }
        return CURL_PREREQFUNC_OK;
    }

    // --- handles ---

    EasyPtr acquireEasy() {
        // Pooled handles were reset by recycle(), so they carry no options of their last transfer.
        // A new handle may be null, which start() checks.
        if (!idle.empty()) {
            EasyPtr easy = std::move(idle.back());
            idle.pop_back();
            return easy;
        }
        return EasyPtr(curl_easy_init());
    }

    // The handle must already be out of the multi. The reset also makes it forget its pointers
    // into the Transfer, which is usually destroyed right after.
    void recycle(EasyPtr easy) {
        if (!easy) return;
        curl_easy_reset(easy.get());  // keeps the handle's TLS session and DNS caches
        if (idle.size() < kIdlePoolSize) idle.push_back(std::move(easy));
    }

    void configureCommon(Transfer& t) {
        CURL* e = t.easy.get();
        curl_easy_setopt(e, CURLOPT_PRIVATE, static_cast<void*>(&t));
        if (share) curl_easy_setopt(e, CURLOPT_SHARE, share.get());
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        // Redirects are followed here, not by libcurl, so every hop passes checkUrl().
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!options.caFile.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, options.caFile.c_str());
        // A proxy from the environment would carry plain http off the machine.
        curl_easy_setopt(e, CURLOPT_PROXY, "");
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connectTimeout.count()));
        curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, options.lowSpeedBytesPerSecond);
        curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, static_cast<long>(options.lowSpeedWindow.count()));
        curl_easy_setopt(e, CURLOPT_TCP_KEEPALIVE, 1L);
        curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t.cap));
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Impl::onData);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, static_cast<void*>(&t));
        curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Impl::onHeader);
        curl_easy_setopt(e, CURLOPT_HEADERDATA, static_cast<void*>(&t));
        curl_easy_setopt(e, CURLOPT_OPENSOCKETFUNCTION, &Impl::onOpenSocket);
        curl_easy_setopt(e, CURLOPT_OPENSOCKETDATA, static_cast<void*>(&t));
        curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorText);
        curl_easy_setopt(e, CURLOPT_PREREQFUNCTION, &Impl::onBeforeSend);
        curl_easy_setopt(e, CURLOPT_PREREQDATA, static_cast<void*>(&t));
    }

    // Method, body and headers of one hop. Only the content type goes out beyond what
    // HTTP itself needs; libcurl's own Accept and Expect lines are switched off.
    bool configureHop(Transfer& t, const std::string& url) {
        CURL* e = t.easy.get();
        SlistPtr list;
        const auto append = [&list](const std::string& line) {
            curl_slist* grown = curl_slist_append(list.get(), line.c_str());
            if (grown == nullptr) return false;  // the old list is still ours to free
            (void)list.release();
            list.reset(grown);
            return true;
        };
        // "Content-Type:" with nothing after it removes libcurl's default type.
        const std::string type = "Content-Type:" + (t.request.contentType.empty() ? "" : " " + t.request.contentType);
        bool built = t.post ? append(type) && append("Expect:") && append("Accept:") : append("Accept:");
        if (built && t.resumeFrom > 0)
            built = append("Range: bytes=" + std::to_string(t.resumeFrom) + "-") && append("If-Range: " + t.resumeValidator);
        for (const auto& [name, value] : t.request.headers) built = built && append(name + ": " + value);
        if (!built) return false;
        t.hopChecked = false;
        t.hopStatus = 0;
        t.headers = std::move(list);

        if (curl_easy_setopt(e, CURLOPT_URL, url.c_str()) != CURLE_OK) return false;
        if (t.post) {
            curl_easy_setopt(e, CURLOPT_POST, 1L);
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.request.body.size()));
            curl_easy_setopt(e, CURLOPT_POSTFIELDS, t.request.body.data());
        } else {
            curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
        }
        curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headers.get());
        return true;
    }

    // --- lifecycle ---

    void refuse(TransferId id, const HttpRequest& request, std::string_view where, std::string error) {
        // A refusal is queued as a result, so callers learn of it through takeFinished() like any
        // other failure and need no second error path.
        log().warn("{} {} refused: {}", methodName(request.method), where.empty() ? "<invalid URL>" : where, error);
        HttpResult result;
        result.error = std::move(error);
        finished.emplace_back(id, std::move(result));
    }

    TransferId start(HttpRequest request) {
        const TransferId id = nextId++;
        const UrlVerdict verdict = checkUrl(request.url);
        if (!verdict.refusal.empty()) {
            refuse(id, request, verdict.hostAndPath, verdict.refusal);
            return id;
        }
        if (request.contentType.find_first_of("\r\n") != std::string::npos) {
            refuse(id, request, verdict.hostAndPath, "invalid content type");
            return id;
        }
        for (const auto& [name, value] : request.headers) {
            if (name.empty() || name.find_first_of(":\r\n") != std::string::npos ||
                value.find_first_of("\r\n") != std::string::npos) {
                refuse(id, request, verdict.hostAndPath, "invalid request header");
                return id;
            }
        }
        if (request.sink == HttpRequest::Sink::File && request.filePath.empty()) {
            refuse(id, request, verdict.hostAndPath, "no file path for download");
            return id;
        }

        auto t = std::make_unique<Transfer>();
        t->id = id;
        t->post = request.method == HttpRequest::Method::Post;
        t->cap = request.maxBytes != 0 ? request.maxBytes : options.defaultMaxBytes;
        t->plainHttp = verdict.plainHttp;
        t->leftPlainHttp = !verdict.plainHttp;
        t->hostAndPath = verdict.hostAndPath;
        t->origin = verdict.origin;
        t->started = Clock::now();
        t->request = std::move(request);
        if (t->request.sink == HttpRequest::Sink::File) {
            t->partPath = t->request.filePath + ".part";
            std::error_code ec;
            const auto kept = std::filesystem::file_size(t->partPath, ec);
            const std::string validator = t->request.resume && !ec ? readValidator(t->partPath) : std::string();
            if (!validator.empty() && kept > 0 && kept < t->cap) {
                t->resumeFrom = kept;
                t->resumeValidator = validator;
                t->file.reset(std::fopen(t->partPath.c_str(), "ab"));
            } else {
                std::filesystem::remove(validatorPath(t->partPath), ec);
                t->file.reset(std::fopen(t->partPath.c_str(), "wb"));
            }
            if (!t->file) {
                refuse(id, t->request, t->hostAndPath, "cannot open download file");
                return id;
            }
        }
        t->easy = acquireEasy();
        if (!t->easy || !multi) {
            discardFile(*t);
            refuse(id, t->request, t->hostAndPath, "out of transfer handles");
            return id;
        }
        configureCommon(*t);
        if (!configureHop(*t, verdict.url) || curl_multi_add_handle(multi.get(), t->easy.get()) != CURLM_OK) {
            discardFile(*t);
            recycle(std::move(t->easy));
            refuse(id, t->request, t->hostAndPath, "cannot start transfer");
            return id;
        }
        active.emplace(id, std::move(t));
        // Connect and send now rather than at the loop's next turn. On loopback the whole
        // exchange may end right here; it then waits in `finished` like any other.
        poll();
        return id;
    }

    static std::string validatorPath(const std::string& part) { return part + ".from"; }
    static std::string readValidator(const std::string& part) {
        std::ifstream in(validatorPath(part), std::ios::binary);
        std::string v;
        std::getline(in, v);
        if (v.size() > 512 || std::any_of(v.begin(), v.end(), [](char c) { return c < 0x20 || c == 0x7f; })) return {};
        return v;
    }

    void discardFile(Transfer& t) {
        if (t.partPath.empty()) return;
        t.file.reset();
        std::error_code ignored;
        std::filesystem::remove(t.partPath, ignored);
        std::filesystem::remove(validatorPath(t.partPath), ignored);
    }

    // A broken transfer asked to resume keeps what it has of a whole-file or ranged reply,
    // with the validator it can be continued on; anything else is thrown away.
    void keepOrDiscard(Transfer& t) {
        const std::string validator = !t.validator.empty() ? t.validator : t.resumeValidator;
        const bool keep = t.request.resume && t.file && !t.overCap && !t.writeFailed && !validator.empty() &&
                          (t.hopStatus == 200 || t.hopStatus == 206) && t.resumeFrom + t.received > 0;
        if (!keep) return discardFile(t);
        const bool flushed = std::fflush(t.file.get()) == 0;
        t.file.reset();
        std::ofstream out(validatorPath(t.partPath), std::ios::binary | std::ios::trunc);
        out << validator;
        if (!flushed || !out.flush()) discardFile(t);
    }

    // Detaches the transfer from libcurl and forgets it; the reference dies here.
    void drop(TransferId id) {
        const auto it = active.find(id);
        if (it == active.end()) return;
        // Also reached after followRedirect() has taken the handle out; libcurl accepts removing a
        // handle that is already removed.
        curl_multi_remove_handle(multi.get(), it->second->easy.get());
        recycle(std::move(it->second->easy));
        active.erase(it);
    }

    void cancel(TransferId id) {
        if (const auto it = active.find(id); it != active.end()) {
            Transfer& t = *it->second;
            keepOrDiscard(t);
            log().debug("{} {} cancelled after {} ms", methodName(t.request.method), t.hostAndPath,
                        millisecondsSince(t.started));
            drop(id);
            return;
        }
        std::erase_if(finished, [id](const auto& entry) { return entry.first == id; });
    }

    std::string describe(const Transfer& t, CURLcode code) const {
        // The flags are tested before the code, because a stop made by our own callback would
        // otherwise read as a general write, connect or abort error.
        if (t.overCap || code == CURLE_FILESIZE_EXCEEDED) return fmt::format("reply larger than {} bytes", t.cap);
        if (t.writeFailed) return "cannot write download file";
        if (t.refusedSocket) return std::string(kPlainHttpRefused);
        if (t.resendRefused) return "connection lost before the reply; the request is not sent again";
        std::string text = curl_easy_strerror(code);
        if (t.errorText[0] != '\0') {
            text += ": ";
            text += t.errorText;
        }
        return text;
    }

    void fail(Transfer& t, std::string error) {
        keepOrDiscard(t);
        log().warn("{} {} failed after {} ms: {}", methodName(t.request.method), t.hostAndPath,
                   millisecondsSince(t.started), error);
        HttpResult result;
        result.error = std::move(error);
        const TransferId id = t.id;
        drop(id);
        finished.emplace_back(id, std::move(result));
    }

    void succeed(Transfer& t, long status) {
        HttpResult result;
        result.completed = true;
        result.status = status;
        if (t.file) {
            // Asked for the rest but given an empty whole file: what was kept is not it.
            if (t.resumeFrom > 0 && status != 206 && ::ftruncate(::fileno(t.file.get()), 0) != 0)
                return fail(t, "cannot write download file");
            const bool written = std::fflush(t.file.get()) == 0;
            t.file.reset();
            if (!written) return fail(t, "cannot write download file");
            if (status >= 200 && status < 300) {
                std::error_code error;
                std::filesystem::rename(t.partPath, t.request.filePath, error);
                if (error) return fail(t, "cannot store download: " + error.message());
                std::filesystem::remove(validatorPath(t.partPath), error);
            } else {
                discardFile(t);  // an error page is not the file that was asked for
            }
        } else {
            result.body = std::move(t.body);
        }
        result.headers = std::move(t.replyHeaders);
        log().debug("{} {} -> {} in {} ms, {} bytes", methodName(t.request.method), t.hostAndPath, status,
                    millisecondsSince(t.started), t.received);
        const TransferId id = t.id;
        drop(id);
        finished.emplace_back(id, std::move(result));
    }

    // True when the transfer goes on to its next hop, or has been ended here.
    bool followRedirect(Transfer& t, long status) {
        char* location = nullptr;
        curl_easy_getinfo(t.easy.get(), CURLINFO_REDIRECT_URL, &location);
        if (location == nullptr) return false;
        if (t.redirects >= options.maxRedirects) {
            fail(t, "too many redirects");
            return true;
        }
        const UrlVerdict verdict = checkUrl(location);
        if (!verdict.refusal.empty()) {
            fail(t, verdict.refusal);
            return true;
        }
        // Plain http is only ever the configured loopback address and its loopback
        // hops; a step down from https would carry the form in the clear.
        if (verdict.plainHttp && t.leftPlainHttp) {
            fail(t, "redirect from https to plain http refused");
            return true;
        }
        // Browsers turn a POST into a GET on 301, 302 and 303; 307 and 308 keep it, and
        // a form is never handed to a host it was not addressed to.
        const bool keepsBody = t.post && (status == 307 || status == 308);
        if (keepsBody && verdict.origin != t.origin) {
            fail(t, "redirect of a form to another host refused");
            return true;
        }
        curl_multi_remove_handle(multi.get(), t.easy.get());
        ++t.redirects;
        t.plainHttp = verdict.plainHttp;
        t.leftPlainHttp = t.leftPlainHttp || !verdict.plainHttp;
        t.hostAndPath = verdict.hostAndPath;
        t.origin = verdict.origin;
        t.sendsThisHop = 0;
        if (!keepsBody) t.post = false;
        t.body.clear();
        t.received = 0;
        t.errorText[0] = '\0';
        t.resumeFrom = 0;  // a range is only ever asked of the address the part came from
        if (t.file) {
            std::fflush(t.file.get());
            std::rewind(t.file.get());
            if (::ftruncate(::fileno(t.file.get()), 0) != 0) {
                fail(t, "cannot write download file");
                return true;
            }
        }
        if (!configureHop(t, verdict.url) || curl_multi_add_handle(multi.get(), t.easy.get()) != CURLM_OK) {
            fail(t, "cannot follow redirect");
        }
        return true;
    }

    void onDone(Transfer& t, CURLcode code) {
        long status = 0;
        curl_easy_getinfo(t.easy.get(), CURLINFO_RESPONSE_CODE, &status);
        if (code == CURLE_OK && !t.overCap) {
            // When followRedirect() returns true, t may already be destroyed, so nothing may use
            // it after that.
            if (isRedirect(status) && followRedirect(t, status)) return;
            succeed(t, status);
        } else {
            fail(t, describe(t, code));
        }
    }

    void perform() {
        int running = 0;
        if (const CURLMcode rc = curl_multi_perform(multi.get(), &running); rc != CURLM_OK) {
            // Only logged: the transfers stay in `active`, and the next poll() tries again.
            log().error("HTTP client: {}", curl_multi_strerror(rc));
        }
    }

    // False when libcurl cannot wait; the caller then waits on `fds` alone.
    bool wait(std::vector<WaitFd>& fds, std::chrono::milliseconds timeout) {
        std::vector<curl_waitfd> extra;
        extra.reserve(fds.size());
        for (const WaitFd& w : fds) extra.push_back({w.fd, CURL_WAIT_POLLIN, 0});
        // Negative waits become 0 and huge ones are cut to 2^30 ms, about 12 days, so the value
        // fits libcurl's int.
        const int ms = static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(timeout.count(), 0, 1 << 30));
        int ready = 0;
        // Waits on libcurl's own sockets and timers together with the caller's descriptors, so it
        // may return early with none of `fds` ready.
        if (curl_multi_poll(multi.get(), extra.data(), static_cast<unsigned>(extra.size()), ms, &ready) != CURLM_OK)
            return false;
        for (std::size_t i = 0; i < fds.size(); ++i)
            fds[i].ready = (extra[i].revents & (CURL_WAIT_POLLIN | CURL_WAIT_POLLPRI)) != 0;
        return true;
    }

    void poll() {
        if (!multi) return;
        perform();
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi.get(), &queued)) {
            if (message->msg != CURLMSG_DONE) continue;
            CURL* easy = message->easy_handle;
            // Copied out now, because the message is no longer valid once onDone() removes the
            // handle from the multi.
            const CURLcode code = message->data.result;
            char* owner = nullptr;
            curl_easy_getinfo(easy, CURLINFO_PRIVATE, &owner);
            // A redirect adds its handle again inside this loop; the new hop is driven by the next
            // poll().
            if (owner != nullptr) onDone(*reinterpret_cast<Transfer*>(owner), code);
        }
    }

    std::optional<TransferProgress> progress(TransferId id) const {
        const auto it = active.find(id);
        if (it == active.end()) return std::nullopt;
        curl_off_t length = -1;
        curl_easy_getinfo(it->second->easy.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        TransferProgress p;
        p.received = it->second->resumeFrom + it->second->received;
        p.total = length > 0 ? it->second->resumeFrom + static_cast<std::uint64_t>(length) : 0;
        return p;
    }
};

CurlTransport::CurlTransport(CurlTransportOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}
CurlTransport::~CurlTransport() = default;

TransferId CurlTransport::start(HttpRequest request) { return impl_->start(std::move(request)); }
void CurlTransport::cancel(TransferId id) { impl_->cancel(id); }
void CurlTransport::poll() { impl_->poll(); }
void CurlTransport::wait(std::vector<WaitFd>& fds, std::chrono::milliseconds timeout) {
    // Results not yet collected are something that arrived: no sleeping over them.
    if (!impl_->finished.empty()) timeout = std::chrono::milliseconds(0);
    // The base class's wait stands in when there is no multi handle or libcurl's wait failed, so
    // the caller's descriptors are still watched.
    if (!impl_->multi || !impl_->wait(fds, timeout)) HttpTransport::wait(fds, timeout);
}

std::vector<std::pair<TransferId, HttpResult>> CurlTransport::takeFinished() {
    std::vector<std::pair<TransferId, HttpResult>> out;
    // The swap leaves the queue empty, so each result is handed out once, in the order the
    // transfers ended.
    out.swap(impl_->finished);
    return out;
}

std::optional<TransferProgress> CurlTransport::progress(TransferId id) const { return impl_->progress(id); }
// Results waiting in `finished` are not counted.
std::size_t CurlTransport::inFlight() const { return impl_->active.size(); }

HttpTransport::Maker CurlTransport::siblings() const {
    return [options = impl_->options] { return std::make_unique<CurlTransport>(options); };
}

}  // namespace platform
