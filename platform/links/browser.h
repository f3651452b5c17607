#pragma once
// Opening an address outside the app. Only web addresses leave the app, and a phone
// number's "tel:" address where the desktop has something that dials; the service keeps
// every address it was handed, in order, for tools and tests.
#include <map>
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
    // A phone number (digits, one leading "+" at most, 3 to 20 digits) as "tel:NUMBER", handed
    // to the opener only when the desktop has a handler for "tel:" addresses. False when it
    // was not handed on, so the caller shows the number instead.
    bool dial(const std::string& number);
    const std::vector<std::string>& opened() const { return opened_; }

protected:
    // Starts the outside opener; false when it could not be started.
    virtual bool launch(const std::string& url) = 0;
    // Whether something on the desktop takes addresses of this scheme; by default nothing.
    virtual bool handles(const std::string&) { return false; }

private:
    std::vector<std::string> opened_;
};

// Headless: the addresses are only kept. No dialler unless a test says so.
class RecordingBrowser : public Browser {
public:
    explicit RecordingBrowser(bool dialler = false) : dialler_(dialler) {}

protected:
    bool launch(const std::string&) override { return true; }
    bool handles(const std::string& scheme) override { return dialler_ && scheme == "tel"; }

private:
    bool dialler_;
};

// The desktop's opener (xdg-open by default), started with an argument vector: the
// address is one argument and no shell ever sees it.
class DesktopBrowser : public Browser {
public:
    explicit DesktopBrowser(std::string opener = "xdg-open", std::string query = "xdg-mime")
        : opener_(std::move(opener)), query_(std::move(query)) {}
    ~DesktopBrowser() override;

protected:
    bool launch(const std::string& url) override;
    // Asks the desktop's default application for "x-scheme-handler/<scheme>" once a run.
    bool handles(const std::string& scheme) override;

private:
    void reap();
    std::string opener_;
    std::string query_;
    std::map<std::string, bool> handled_;
    std::vector<int> children_;
};

// The app's browser: the one installed for the run, or a recorder.
Browser& browserOf(AppContext& app);
void installBrowser(AppContext& app, std::unique_ptr<Browser> b);

}  // namespace platform
