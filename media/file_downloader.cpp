#include "media/file_downloader.h"

#include <sys/stat.h>

#include <spdlog/spdlog.h>

#include "media/archive_unpack.h"
#include "media/media_files.h"
#include "platform/archive/zip_reader.h"
#include "platform/loop/app_context.h"
#include "platform/scene/node.h"

namespace shop {

void FileDownloader::bind(platform::Binder& b) {
    b.value("saqavideo", saqavideo);
    b.value("saq2", saq2);
    b.value("saq3", saq3);
    b.value("vrvideos", vrvideos);
    b.value("uptx", uptx);
    b.value("dat", dat);
    b.value("xml", xml);
    b.value("archive", archive);
    b.field("tesr", tesr, platform::Binder::Optional);
    b.field("exists", exists);
    b.field("last", last);
    b.field("check", check);
    b.action("exist", [this] { exist(); });
    b.action("ruru", [this] { ruru(); });
    b.action("ruru2", [this] { ruru2(); });
    b.action("ruru3", [this] { ruru3(); });
    b.action("vrvideo", [this] { vrvideo(); });
    b.action("update", [this] { updateFlag(); });
    b.action("checkupdate", [this] { checkupdate(); });
    b.action("modeltargetdat", [this] { modeltargetdat(); });
    b.action("modeltargetxml", [this] { modeltargetxml(); });
}

void FileDownloader::start() {
    if (!archive.empty()) startTask("archive", fetchOne("archive", address(archive), "videos/monar.zip", false, true));
}

namespace {
const std::map<std::string, std::string>& targets() {
    static const std::map<std::string, std::string> t = {
        {"ruru", "videos/ruru.mp4"},
        {"ruru2", "videos/2.mp4"},
        {"ruru3", "videos/3.mp4"},
        {"vrvideo", "videos/vrvideos.mp4"},
        {"update", "up.txt"},
        {"checkupdate", "up.txt"},
        {"modeltargetdat", "Vuforia/Ridovivurer 1.dat"},
        {"modeltargetxml", "Vuforia/Ridovivurer 1.xml"},
        {"archive", "videos/monar.zip"},
    };
    return t;
}
}  // namespace

// A fetch under way or a failure stands until the next fetch; otherwise the file itself
// says (it may also come from the media archive).
FileState FileDownloader::stateOf(const std::string& op) {
    auto it = files_.find(op);
    if (it != files_.end() && it->second.state.kind == FileState::Kind::Fetching) {
        FileState s = it->second.state;
        if (auto* f = it->second.fetch)
            if (auto p = app().http().progress(f->id())) {
                s.received = p->received;
                s.total = p->total;
            }
        return s;
    }
    if (it != files_.end() && it->second.state.kind == FileState::Kind::Failed) return it->second.state;
    FileState s;
    const auto target = targets().find(op);
    std::error_code ec;
    if (target != targets().end() && std::filesystem::exists(dataFile(app(), target->second), ec))
        s.kind = FileState::Kind::Present;
    return s;
}

// The flag is a few bytes: only its head is read, and only when the file changed (its
// size or time), so a large or busy file costs a stat a frame, not a read.
bool FileDownloader::flagSet() {
    const auto path = dataFile(app(), "up.txt");
    struct stat st {};
    const std::string stamp = ::stat(path.c_str(), &st) != 0
                                  ? std::string()
                                  : fmt::format("{}:{}:{}:{}.{}", st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec,
                                                st.st_mtim.tv_nsec);
    if (!flagRead_ || stamp != flagStamp_) {
        flagRead_ = true;
        flagStamp_ = stamp;
        auto head = stamp.empty() ? std::nullopt : readHead(path, kFlagBytes);
        flag_ = head && head->find('1') != std::string::npos;
    }
    return flag_;
}

// Kept in step with fetches without reading the file each frame (flagSet()).
void FileDownloader::update() { check->setActive(flagSet()); }

void FileDownloader::exist() {
    if (flagSet()) exists->setActive(true);
    else last->setActive(true);
}

void FileDownloader::ruru() { startFetch("ruru", saqavideo, "videos/ruru.mp4", false); }
void FileDownloader::ruru2() { startFetch("ruru2", saq2, "videos/2.mp4", false); }
void FileDownloader::ruru3() { startFetch("ruru3", saq3, "videos/3.mp4", false); }
void FileDownloader::vrvideo() { startFetch("vrvideo", vrvideos, "videos/vrvideos.mp4", false); }
void FileDownloader::updateFlag() { startFetch("update", uptx, "up.txt", true); }
void FileDownloader::modeltargetdat() { startFetch("modeltargetdat", dat, "Vuforia/Ridovivurer 1.dat", false); }
void FileDownloader::modeltargetxml() { startFetch("modeltargetxml", xml, "Vuforia/Ridovivurer 1.xml", false); }

std::string FileDownloader::address(const std::string& source) const {
    if (source.find("://") != std::string::npos) return source;
    std::string base = app().settings().get("mediaHost");
    if (base.empty()) base = app().settings().get("webHost");
    if (!base.empty() && base.back() != '/') base += '/';
    return base + (source.rfind('/', 0) == 0 ? source.substr(1) : source);
}

// One transfer per file: a second tap while its fetch runs joins it. Two transfers into
// one target would write over each other's partial file.
void FileDownloader::startFetch(const char* name, const std::string& source, const std::string& target, bool always) {
    if (isRunning(name)) return;
    startTask(name, fetchOne(name, address(source), target, always, false));
}

// The update button: one answer, from the flag as fetched now.
void FileDownloader::checkupdate() {
    if (isRunning("checkupdate")) return;
    exists->setActive(false);
    last->setActive(false);
    startTask("checkupdate", fetchOne("checkupdate", address(uptx), "up.txt", true, false, true));
}

void FileDownloader::trace(const char* step) {
    if (!tesr) return;
    tesr->text += step;
    tesr->node().markDirty();
}

platform::Task FileDownloader::fetchOne(std::string op, std::string source, std::string target, bool always,
                                        bool traced, bool answer) {
    if (traced) trace("1");
    const auto path = dataFile(app(), target);
    std::error_code ec;
    auto& file = files_[op];
    file.target = target;
    if (!always && std::filesystem::exists(path, ec)) {
        spdlog::info("file download befor");
        file.state = {};
        co_return;
    }
    file.state = {FileState::Kind::Fetching, 0, 0, {}};
    std::filesystem::create_directories(path.parent_path(), ec);
    if (traced) trace("2");
    platform::HttpRequest req;
    req.url = source;
    req.sink = platform::HttpRequest::Sink::File;
    // The transport writes beside the target and renames only a whole, successful body,
    // so a broken transfer never leaves a file that a later run would take as present.
    req.filePath = path.string();
    req.maxBytes = 256u << 20;
    req.resume = !always;  // a broken clip goes on where it broke, where the host allows it
    platform::Fetch transfer(std::move(req));
    file.fetch = &transfer;
    auto result = co_await transfer;
    file.fetch = nullptr;
    if (traced) trace("3");
    const bool fetched = result.completed && result.status < 400;
    if (fetched) file.state = {};
    else file.state = {FileState::Kind::Failed, 0, 0, result.completed ? "HTTP " + std::to_string(result.status) : result.error};
    if (!result.completed) spdlog::error("{}", result.error);
    else if (result.status >= 400) spdlog::error("HTTP/1.1 {} for {}", result.status, source);
    else spdlog::info("File successfully downloaded and saved to {}", path.string());
    if (answer && fetched) exist();
    if (traced) trace("4");
    // Check the stored file as its players will find it; its size is all the log needs.
    const auto size = std::filesystem::file_size(path, ec);
    if (!ec) {
        if (traced) trace("5");
        spdlog::info("{}: {} bytes", path.string(), size);
    } else {
        spdlog::error("cannot read {}", path.string());
    }
    if (traced) trace("6");
}

void ObbExtractor::start() { startTask("copy", copyAll()); }

platform::Task ObbExtractor::copyAll() {
    static constexpr const char* names[] = {"Ridovivurer 1.dat", "Ridovivurer 1.xml", "videosagha.dat",
                                            "videosagha.xml",    "saqakhaneh.dat",    "saqakhaneh.xml"};
    // The packaged media folder ships beside the assets.
    std::filesystem::path packaged = app().settings().get("mediaFolder");
    if (packaged.empty()) packaged = app().assetsDir();
    for (const char* name : names) {
        auto target = dataFile(app(), std::string("Vuforia/") + name);
        std::error_code ec;
        std::filesystem::create_directories(target.parent_path(), ec);
        auto bytes = readWhole(packaged / "Vuforia" / name);
        if (bytes) writeWhole(target, *bytes);
        if (bytes && std::filesystem::exists(target, ec))
            spdlog::info("File successfully saved at: {}", target.string());
        else
            spdlog::warn("Failure!! - File does not exist at: {}", target.string());
        co_await platform::endOfFrame();
    }
}

// The archive at the top of the data folder; the fetched copy under videos/ when there is
// none there. Files already unpacked are replaced: the archive is their source.
void extract::start() { startTask("unpack", unpack()); }

platform::Task extract::unpack() {
    auto top = dataFile(app(), "monar.zip");
    std::error_code ec;
    if (!std::filesystem::exists(top, ec)) top = dataFile(app(), "videos/monar.zip");
    if (!std::filesystem::exists(top, ec)) {
        spdlog::info("no media archive to unpack");
        co_return;
    }
    // The data folder also holds the app's own state (settings, the credential key, the
    // preferences, the embedded shop, the log), and the archive may come from the media
    // host: it may fill only the media folders. Entries elsewhere, links and oversized
    // archives make the whole archive refused before anything is written.
    platform::archive::Limits limits;
    limits.onlyInto = {"monar", "videos", "Vuforia"};
    auto& unpacker = app().state().get<MediaArchiveUnpacker>();
    const auto done = unpacker.unpack(app(), top, dataFolder(app()), limits);
    if (done == 0) {
        spdlog::info("{} was unpacked before", top.string());
        co_return;
    }
    co_await platform::event(done);
    if (!unpacker.lastError().empty())
        spdlog::error("cannot unpack {}: {}", top.string(), unpacker.lastError());
    else
        spdlog::info("unpacked {}", top.string());
}

}  // namespace shop
