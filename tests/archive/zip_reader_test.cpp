// Reading and unpacking archives from outside: good ones whole, hostile ones refused with
// nothing written anywhere, and never a byte outside the target folder.
#include "platform/archive/zip_reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/archive/zip_maker.h"

namespace fs = std::filesystem;
using platform::archive::Limits;
using testing_support::makeZipArchive;
using testing_support::ZipItem;

namespace {

// The folder name is built from the process id and the running test's name, so two Sandbox objects
// alive at once in one test would share a folder and delete each other's files. The loops below
// therefore make one per pass, each removed before the next is built. It must be constructed
// inside a running test, since current_test_info() is null elsewhere.
struct Sandbox {
    fs::path root = fs::temp_directory_path() / ("zip-test-" + std::to_string(::getpid()) + "-" +
                                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    Sandbox() {
        // Leftovers of a killed run with the same process id would otherwise appear in
        // everything() and break the exact comparisons.
        fs::remove_all(root);
        fs::create_directories(root / "target");
    }
    ~Sandbox() { fs::remove_all(root); }
    // Every path under the sandbox, so a test sees anything written anywhere in it.
    std::vector<std::string> everything() const {
        std::vector<std::string> out;
        // The iterator lists a symlinked directory but does not descend into it. Paths are made
        // relative to root, so expectations read like "target/earlier.txt".
        for (auto& e : fs::recursive_directory_iterator(root)) out.push_back(fs::relative(e.path(), root).string());
        // Directory iteration order is unspecified; sorting lets tests compare against a fixed
        // list.
        std::sort(out.begin(), out.end());
        return out;
    }
};

// A file that cannot be opened reads as an empty string, so a missing file still fails a
// comparison with non-empty text.
std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST(ZipReader, ReadsAndUnpacksAGoodArchiveInItsOwnOrder) {
    const std::string zeros(300000, '\0');
    // The names are deliberately out of alphabetical order: "b.txt" must come back at index 0,
    // which a reader that sorted its entries would fail. "models/" with its trailing slash is the
    // directory entry checked at index 1.
    auto bytes = makeZipArchive({{"b.txt", "second"}, {"models/", ""}, {"models/kit.glb", zeros, true}, {"a.txt", "third"}});
    auto read1 = platform::archive::readArchive(bytes);
    ASSERT_TRUE(read1.ok()) << read1.error;
    ASSERT_EQ(read1.entries.size(), 4u);
    EXPECT_EQ(read1.entries[0].name, "b.txt");
    EXPECT_EQ(read1.entries[2].data, zeros);
    EXPECT_TRUE(read1.entries[1].directory());

    Sandbox box;
    // extractArchive reports through its return value: an empty string is success, anything else
    // is the error text.
    ASSERT_EQ(platform::archive::extractArchive(bytes, box.root / "target"), "");
    EXPECT_EQ(read(box.root / "target/b.txt"), "second");
    EXPECT_EQ(read(box.root / "target/models/kit.glb"), zeros);
    // Unpacking again replaces what is there.
    ASSERT_EQ(platform::archive::extractArchive(makeZipArchive({{"b.txt", "new"}}), box.root / "target"), "");
    EXPECT_EQ(read(box.root / "target/b.txt"), "new");
}

TEST(ZipReader, RefusesHostileArchivesAndWritesNothing) {
    // The bounds are small enough for short inputs to cross one at a time. Two 600-byte entries
    // total 1200, over 1000, though each is under 800; one entry of 1200 breaks the entry bound.
    Limits small;
    small.maxEntries = 3;
    small.maxTotalBytes = 1000;
    small.maxEntryBytes = 800;
    small.maxRatio = 50;
    small.ratioFloor = 100;
    const std::string text(600, 'a');  // deflates far beyond 50 : 1
    std::string noise;
    // Repeatable varied bytes. The cases that use them store them undeflated, so the size bounds
    // are met and not the ratio.
    for (int i = 0; i < 600; ++i) noise += static_cast<char>((i * 7919 + i / 3) & 0xFF);
    // Several cases put a harmless "ok.txt" first, so a refusal that comes only at a later entry
    // must still leave nothing behind. In the modes, 0120777 is a symbolic link and 0020644 a
    // character device.
    struct Case {
        const char* what;
        std::vector<ZipItem> items;
        const char* reason;  // part of the error text
    } cases[] = {
        {"absolute path", {{"ok.txt", "x"}, {"/tmp/evil.txt", "x"}}, "absolute"},
        {"parent segment", {{"ok.txt", "x"}, {"a/../../evil.txt", "x"}}, "\"..\""},
        {"bare parent", {{"../evil.txt", "x"}}, "\"..\""},
        {"backslash", {{"a\\..\\evil.txt", "x"}}, "backslash"},
        {"drive letter", {{"C:evil.txt", "x"}}, "drive"},
        {"link", {{"ok.txt", "x"}, {"shortcut", "/etc/passwd", false, 0120777}}, "a link"},
        {"device", {{"dev", "", false, 0020644}}, "not a plain file"},
        {"too many entries", {{"1", "x"}, {"2", "x"}, {"3", "x"}, {"4", "x"}}, "too many entries"},
        {"one entry too large", {{"big.bin", noise + noise}}, "size bound"},
        {"all entries too large", {{"a.bin", noise}, {"b.bin", noise}}, "size bound"},
        {"compression ratio", {{"ok.txt", "x"}, {"bomb.txt", text, true}}, "ratio"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto bytes = makeZipArchive(c.items);
        auto r = platform::archive::readArchive(bytes, small);
        EXPECT_FALSE(r.ok());
        EXPECT_NE(r.error.find(c.reason), std::string::npos) << r.error;
        // Entries read before the offending one must not be handed out either.
        EXPECT_TRUE(r.entries.empty());

        Sandbox box;
        auto err = platform::archive::extractArchive(bytes, box.root / "target", small);
        EXPECT_NE(err.find(c.reason), std::string::npos) << err;
        // The listing starts at root, one level above the target, because "a/../../evil.txt" would
        // resolve to root/evil.txt.
        EXPECT_EQ(box.everything(), std::vector<std::string>{"target"});
    }
}

TEST(ZipReader, NotAnArchiveIsAnErrorNotACrash) {
    // Empty input, a local file header signature followed by rubbish, and plain filler. The \x04
    // escape ends at the "g" because that is no hex digit; a word starting with a to f would be
    // swallowed into it.
    for (std::string junk : {std::string(), std::string("PK\x03\x04garbage"), std::string(5000, 'z')}) {
        auto r = platform::archive::readArchive(junk);
        EXPECT_FALSE(r.ok());
        EXPECT_NE(r.error.find("not a zip archive"), std::string::npos) << r.error;
    }
}

TEST(ZipReader, ALinkInsideTheTargetIsNotFollowed) {
    Sandbox box;
    fs::create_directories(box.root / "outside");
    // With target/media pointing at outside, a write to media/clip.mp4 that followed the link
    // would land outside the target.
    fs::create_directory_symlink(box.root / "outside", box.root / "target/media");
    auto err = platform::archive::extractArchive(makeZipArchive({{"media/clip.mp4", "data"}}), box.root / "target");
    EXPECT_NE(err.find("link"), std::string::npos) << err;
    EXPECT_TRUE(fs::is_empty(box.root / "outside"));

    // A link standing where a file will go is refused too, and its target stays untouched.
    std::ofstream(box.root / "outside/secret") << "keep";
    fs::create_symlink(box.root / "outside/secret", box.root / "target/note.txt");
    err = platform::archive::extractArchive(makeZipArchive({{"note.txt", "overwrite"}}), box.root / "target");
    EXPECT_NE(err.find("link"), std::string::npos) << err;
    EXPECT_EQ(read(box.root / "outside/secret"), "keep");
}

TEST(ZipReader, AFailureHalfwayRemovesWhatThatCallWrote) {
    Limits l;
    // The first entry's 60 bytes fit and the second brings the total to 120, so the bound is
    // crossed only after one entry was acceptable.
    l.maxTotalBytes = 100;
    Sandbox box;
    std::ofstream(box.root / "target/earlier.txt") << "from before";
    auto bytes = makeZipArchive({{"first/one.txt", std::string(60, 'a')}, {"second.txt", std::string(60, 'b')}});
    auto err = platform::archive::extractArchive(bytes, box.root / "target", l);
    EXPECT_NE(err.find("size bound"), std::string::npos) << err;
    // The "first" folder must be gone along with its file, while the file that predates the call
    // stays.
    EXPECT_EQ(box.everything(), (std::vector<std::string>{"target", "target/earlier.txt"}));
}

// A refusal found only while inflating (here the size bound, met at the last entry) leaves
// the target exactly as it was: the files the archive would have replaced keep their old
// bytes, and nothing of it is left beside them. Both forms: from memory and streamed
// from the archive's file.
TEST(ZipReader, ARefusedArchiveLeavesTheFilesItWouldReplace) {
    Limits l;
    l.maxEntryBytes = 1000;
    const auto bytes = makeZipArchive({{"keep.txt", "new"}, {"media/clip.mp4", "new clip"}, {"big.bin", std::string(5000, 'z')}});
    for (bool fromFile : {false, true}) {
        SCOPED_TRACE(fromFile ? "file" : "memory");
        Sandbox box;
        fs::create_directories(box.root / "target/media");
        std::ofstream(box.root / "target/keep.txt") << "old";
        std::ofstream(box.root / "target/media/clip.mp4") << "old clip";
        // The temporary stream closes at the end of the statement, so the archive is complete on
        // disk before it is extracted. It lies beside the target and is written before the
        // snapshot, so both listings contain it.
        std::ofstream(box.root / "archive.zip", std::ios::binary) << bytes;
        const auto before = box.everything();
        auto err = fromFile ? platform::archive::extractArchiveFile(box.root / "archive.zip", box.root / "target", l)
                            : platform::archive::extractArchive(bytes, box.root / "target", l);
        EXPECT_NE(err.find("size bound"), std::string::npos) << err;
        // This compares names only, which catches stray temporary files; the old contents are
        // checked separately below.
        EXPECT_EQ(box.everything(), before);
        EXPECT_EQ(read(box.root / "target/keep.txt"), "old");
        EXPECT_EQ(read(box.root / "target/media/clip.mp4"), "old clip");
        // The same archive within bounds replaces both.
        ASSERT_EQ(platform::archive::extractArchiveFile(box.root / "archive.zip", box.root / "target"), "");
        EXPECT_EQ(read(box.root / "target/keep.txt"), "new");
        EXPECT_EQ(read(box.root / "target/media/clip.mp4"), "new clip");
        EXPECT_EQ(read(box.root / "target/big.bin"), std::string(5000, 'z'));
    }
}
