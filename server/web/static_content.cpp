/*
 * Answers a request path from a folder on disk or, failing that, from the media table. serve()
 * first checks the path's form, then tries serveFile() and serveGenerated() in that order, so a
 * file hides a table entry of the same path. Both fill the response only once they have found
 * something; on false it is unchanged and the caller can try elsewhere.
 */
#include "web/static_content.h"

#include <spdlog/spdlog.h>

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
    // A dot before the last slash belongs to a folder: "/v1.2/readme" has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "application/octet-stream";
    std::string ext = path.substr(dot);
    // The table holds lower-case keys, so ".JPG" has to become ".jpg" to be found.
    for (auto& ch : ext) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    auto it = types.find(ext);
    return it == types.end() ? "application/octet-stream" : it->second;
}

bool isSafePath(const std::string& path) {
    if (path.empty() || path.front() != '/' || path.size() > 1024) return false;
    if (path.find('\0') != std::string::npos || path.find('\\') != std::string::npos) return false;
    std::size_t start = 1;
    // Walks the segments between slashes. "/a/../b" gives "a", then "..", and is refused there;
    // empty segments, as in "//" or after a closing slash, are let through.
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
        // Resolved once, links included, so that serveFile() can compare it with other resolved
        // paths. On failure root_ is empty, which turns file serving off and leaves the media
        // table.
        root_ = fs::canonical(dir, ec);
        if (ec) spdlog::warn("static folder {} is not usable: {}", dir, ec.message());
    }
}

bool StaticContent::serve(const std::string& path, http::HttpResponse& res) const {
    if (!isSafePath(path)) return false;
    return serveFile(path.substr(1), res) || serveGenerated(path, res);
}

bool StaticContent::serveFile(const std::string& rel, http::HttpResponse& res) const {
    if (root_.empty() || rel.empty()) return false;
    std::error_code ec;
    // Joining with an absolute `rel`, which "//x" produces, drops root_ altogether; the comparison
    // below is what judges the result.
    fs::path full = fs::weakly_canonical(root_ / rel, ec);
    if (ec) return false;
    // Symbolic links may not lead out of the folder.
    auto [rootEnd, _] = std::mismatch(root_.begin(), root_.end(), full.begin(), full.end());
    // mismatch() compares whole path components, so with root "/srv/web" the path "/srv/web2/a"
    // does not pass as being inside. Folders are refused too.
    if (rootEnd != root_.end() || !fs::is_regular_file(full, ec)) return false;
    // Streamed by the HTTP layer, so large media files are never held in memory whole.
    res.status = 200;
    res.contentType = mimeTypeFor(rel);
    res.file = full;
    return true;
}

bool StaticContent::serveGenerated(const std::string& path, http::HttpResponse& res) const {
    auto conn = pool_.acquire();
    auto q = conn->prepare("SELECT mime, body FROM media WHERE path = ?");
    // The table is keyed by the full path with its leading slash, unlike `rel` in serveFile().
    q.bind(1, path);
    if (!q.step()) return false;
    res.status = 200;
    res.body = q.text(1);
    res.contentType = q.text(0);
    return true;
}

}  // namespace shop::web
