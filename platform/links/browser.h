#pragma once
// Opening an address outside the app. Only web addresses leave the app; the service
// keeps every address it was handed, in order, for tools and tests.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class AppContext;

// http:// or https:// with a host, no blanks or control characters, at most 8 KiB.
bool isWebAddress(std::string_view url);

class Browser {
public:
    virtual ~Browser() = default;
    // True when the address was handed on; anything but a web address is refused and logged.
    bool open(const std::string& url);
    const std::vector<std::string>& opened() const { return opened_; }

protected:
    // Starts the outside opener; false when it could not be started.
    virtual bool launch(const std::string& url) = 0;

private:
    std::vector<std::string> opened_;
};

// Headless: the addresses are only kept.
class RecordingBrowser : public Browser {
protected:
    bool launch(const std::string&) override { return true; }
};

// The desktop's opener (xdg-open by default), started with an argument vector: the
// address is one argument and no shell ever sees it.
class DesktopBrowser : public Browser {
public:
    explicit DesktopBrowser(std::string opener = "xdg-open") : opener_(std::move(opener)) {}
    ~DesktopBrowser() override;

protected:
    bool launch(const std::string& url) override;

private:
    void reap();
    std::string opener_;
    std::vector<int> children_;
};

// The app's browser: the one installed for the run, or a recorder.
Browser& browserOf(AppContext& app);
void installBrowser(AppContext& app, std::unique_ptr<Browser> b);

}  // namespace platform
