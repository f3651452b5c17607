#pragma once
// The landmark's files in the data folder: fetched from the media host, copied from the
// packaged media, unpacked from the media archive.
#include <cstdint>
#include <map>
#include <string>

#include "platform/loop/task.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/binder.h"
#include "platform/scene/ui.h"

namespace shop {

// Where one file of the page stands, for the page to show.
struct FileState {
    enum class Kind { Absent, Fetching, Present, Failed };
    Kind kind = Kind::Absent;
    std::uint64_t received = 0, total = 0;  // while fetching; total 0 when the host did not say
    std::string error;                      // after a failure
};

class FileDownloader : public platform::Behaviour {
public:
    void bind(platform::Binder& b) override;
    void start() override;
    void update() override;
    void exist();
    // The update button: fetches the flag, then shows the one answer it gives.
    void checkupdate();

    // One fetch operation per file; each skips a file already present except `update`.
    void ruru();
    void ruru2();
    void ruru3();
    void vrvideo();
    void updateFlag();
    void modeltargetdat();
    void modeltargetxml();

    // The state of an operation's file ("ruru", ..., "checkupdate" for the update flag).
    FileState stateOf(const std::string& op);

    // Source addresses; relative ones are taken from the "mediaHost" setting (else the
    // shop's web host).
    std::string saqavideo, saq2, saq3, vrvideos, uptx, dat, xml, archive;
    platform::Text* tesr = nullptr;
    platform::Node* exists = nullptr;
    platform::Node* last = nullptr;
    platform::Node* check = nullptr;

private:
    std::string address(const std::string& source) const;
    void startFetch(const char* name, const std::string& source, const std::string& target, bool always);
    platform::Task fetchOne(std::string op, std::string source, std::string target, bool always, bool trace,
                            bool answer = false);
    struct Running {
        FileState state;
        std::string target;
        platform::Fetch* fetch = nullptr;  // in the fetching task's frame, while it waits
    };
    std::map<std::string, Running> files_;
    void trace(const char* step);
    bool flagSet();

    static constexpr std::size_t kFlagBytes = 64;
    bool flagRead_ = false;
    bool flag_ = false;
    std::string flagStamp_;
};

// Copies the tracking data sets from the packaged media into the data folder.
class ObbExtractor : public platform::Behaviour {
public:
    void start() override;

private:
    platform::Task copyAll();
};

// Unpacks the media archive into the data folder, off the frame (media/archive_unpack.h).
class extract : public platform::Behaviour {
public:
    void start() override;

private:
    platform::Task unpack();
};

}  // namespace shop
