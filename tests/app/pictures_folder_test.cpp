// Where captures go: the pictures folder the desktop names, from its user-dirs file or
// the environment, never the home folder itself.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "app/paths.h"

namespace fs = std::filesystem;

namespace {

// Sets or clears a variable for one scope.
class EnvVar {
public:
    // The old value is copied into a string before setenv runs, because the pointer getenv returns
    // may not survive the change. An empty old_ records that the variable was unset, so the
    // destructor unsets it again instead of leaving it as "".
    EnvVar(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) setenv(name, value->c_str(), 1);
        else unsetenv(name);
    }
    ~EnvVar() {
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the callers here pass
    // literals.
    const char* name_;
    std::optional<std::string> old_;
};

TEST(PicturesFolder, TheUserDirsFileThenTheEnvironmentThenPictures) {
    const fs::path home = fs::temp_directory_path() / ("pictures-folder-" + std::to_string(getpid()));
    fs::remove_all(home);
    fs::create_directories(home / ".config");
    struct Case {
        const char* name;
        std::optional<std::string> fileLine;  // the user-dirs.dirs line, if any
        std::optional<std::string> environment;
        fs::path expected;
    } cases[] = {
        {"the file", "XDG_PICTURES_DIR=\"$HOME/Bilder\"", "/srv/shots", home / "Bilder"},
        {"the environment when the file is silent", std::nullopt, "/srv/shots", "/srv/shots"},
        {"the environment when the file names home", "XDG_PICTURES_DIR=\"$HOME/\"", "/srv/shots", "/srv/shots"},
        {"a relative environment value is not a folder", std::nullopt, "shots", home / "Pictures"},
        {"the home folder from the environment is refused", std::nullopt, home.string(), home / "Pictures"},
        {"neither", std::nullopt, std::nullopt, home / "Pictures"},
    };
    EnvVar h("HOME", home.string());
    // With this cleared, the lookup has to come to .config under the temporary HOME, where the
    // rows write their file.
    EnvVar config("XDG_CONFIG_HOME", std::nullopt);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, the first row's "$HOME/Bilder" line would still be there to answer the
        // rows that have no file.
        fs::remove(home / ".config/user-dirs.dirs");
        if (c.fileLine) std::ofstream(home / ".config/user-dirs.dirs") << "# written by a test\n" << *c.fileLine << "\n";
        // Made anew for each row and undone at the end of its round, so no value leaks into the
        // next.
        EnvVar env("XDG_PICTURES_DIR", c.environment);
        EXPECT_EQ(shop::picturesFolder(), c.expected);
    }
    fs::remove_all(home);
}

}  // namespace
