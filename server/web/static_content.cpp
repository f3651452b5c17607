/*
 * Serves a request path from a folder on disk or, failing that, from the media table. The path is
 * checked first; then either source sets the content type and lets answer choose the status,
 * headers and slice. A file is handed on as a path with offset and length, a table row as bytes in
 * the body. A result of true means the reply is settled, even when it is a 304 or 416.
 */
#include "web/static_content.h"

#include "web/http_cache.h"

#include <spdlog/spdlog.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>

namespace shop::web {

namespace fs = std::filesystem;

std::string mimeTypeFor(const std::string& path) {
    static const std::map<std::string, std::string> types = {
        {".jpg", "image/jpeg"},       {".jpeg", "image/jpeg"}, {".png", "image/png"},
        {".gif", "image/gif"},        {".webp", "image/webp"}, {".mp4", "video/mp4"},
        {".mp3", "audio/mpeg"},       {".ogg", "audio/ogg"},   {".wav", "audio/wav"},
        {".zip", "application/zip"},  {".json", "application/json"},
        {".txt", "text/plain; charset=utf-8"}, {".manifest", "text/plain; charset=utf-8"},
        {".xml", "application/xml"},  {".html", "text/html; charset=utf-8"},
        {".css", "text/css"},         {".js", "text/javascript"},
    };
    auto dot = path.rfind('.');
    auto slash = path.rfind('/');
    // A dot before the last slash belongs to a folder name: "/v1.2/readme" has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "application/octet-stream";
    std::string ext = path.substr(dot);
    // tolower is undefined for negative values, hence the cast to unsigned char. ".JPG" and ".jpg"
    // find the same entry.
    for (auto& ch : ext) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    auto it = types.find(ext);
    return it == types.end() ? "application/octet-stream" : it->second;
}

bool isSafePath(const std::string& path) {
    if (path.empty() || path.front() != '/' || path.size() > 1024) return false;
    // A NUL would cut the path short where stat takes it as a C string.
    if (path.find('\0') != std::string::npos || path.find('\\') != std::string::npos) return false;
    std::size_t start = 1;
    // The bound includes path.size(), so "/" and a trailing slash give one last empty segment,
    // which passes.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        std::string_view seg(path.data() + start, end - start);
        if (!seg.empty() && seg.front() == '.') return false;  // "..", "." and hidden files
        start = end + 1;
    }
    return true;
}

StaticContent::StaticContent(std::string dir, db::Pool& pool) : pool_(pool) {
    if (!dir.empty()) {
        std::error_code ec;
        // On failure canonical returns an empty path; serveFile then refuses each request and the
        // media table alone is used.
        root_ = fs::canonical(dir, ec);
        if (ec) spdlog::warn("static folder {} is not usable: {}", dir, ec.message());
    }
}

bool StaticContent::serve(const http::HttpRequest& req, http::HttpResponse& res) const {
    if (!isSafePath(req.path)) return false;
    // A file on disk hides a table row with the same path, and the database is not asked when a
    // file is found.
    return serveFile(req, req.path.substr(1), res) || serveGenerated(req, res);
}

bool StaticContent::serveFile(const http::HttpRequest& req, const std::string& rel, http::HttpResponse& res) const {
    if (root_.empty() || rel.empty()) return false;
    std::error_code ec;
    // A rel that begins with a slash replaces root_ in this join: "//etc/hosts" gives
    // "/etc/hosts", which the comparison with root_ below then refuses.
    fs::path full = fs::weakly_canonical(root_ / rel, ec);
    if (ec) return false;
    // Symbolic links may not lead out of the folder.
    auto [rootEnd, _] = std::mismatch(root_.begin(), root_.end(), full.begin(), full.end());
    struct stat st{};
    // The comparison runs by path component, so with root "/srv/www" the path "/srv/www2/a" is
    // outside. Folders and devices are refused as not regular.
    if (rootEnd != root_.end() || ::stat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    const auto size = static_cast<std::uint64_t>(st.st_size);
    const std::int64_t nanoseconds = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    res.contentType = mimeTypeFor(rel);
    // The tag sees nanoseconds but Last-Modified whole seconds, so two writes within one second
    // still give different tags.
    auto slice = answer(req, {fileTag(size, nanoseconds), static_cast<std::int64_t>(st.st_mtim.tv_sec)}, size, res);
    if (!slice) return true;
    // Streamed by the HTTP layer, so large media files are never held in memory whole.
    res.file = full;
    res.fileOffset = slice->first;
    res.fileLength = slice->length;
    return true;
}

bool StaticContent::serveGenerated(const http::HttpRequest& req, http::HttpResponse& res) const {
    auto conn = pool_.acquire();
    auto q = conn->prepare("SELECT mime, body, modified_at FROM media WHERE path = ?");
    q.bind(1, req.path);
    if (!q.step()) return false;
    std::string body = q.text(1);
    res.contentType = q.text(0);
    auto slice = answer(req, {contentTag(body), q.integer(2)}, body.size(), res);
    if (!slice) return true;
    // The whole body is moved instead of copied; a partial slice needs a copy of its part.
    if (slice->first == 0 && slice->length == body.size())
        res.body = std::move(body);
    else
        res.body = body.substr(slice->first, slice->length);
    return true;
}

}  // namespace shop::web
