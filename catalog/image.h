/*
 * Runs the home page as a set of parallel tasks and handles the taps on its cards. The scene
 * drives it: awake prepares the loading screen, start launches the tasks and update keeps the
 * network watch going. The tasks share the bound nodes and the prefs, and the first call to reveal
 * ends the loading screen. Other screens can ask for fresh favourite marks through HomeFeedApi
 * alone.
 */
#pragma once
// The home feed: slides, posters, three product sections, the fixed grid of six, the
// network watch and the carousel turn; `startall` re-reads every home card's favourite
// marks after a favourite or cart change anywhere in "main".
#include <array>
#include <string>

#include "core/api/catalog.h"
#include "core/loading_screen.h"
#include "platform/net/records/data01.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/binder.h"
#include "platform/pictures/picture.h"

namespace platform::widgets {
class Carousel;
}

namespace shop {

// The code uses notconnection, panelinternet, pagedots and script without a null check, so the
// screen has to bind them.
struct imageFields {
    platform::Node* canvas = nullptr;
    platform::Node* loading = nullptr;
    platform::VideoPlayer* VideoPlayer = nullptr;
    platform::Node* notconnection = nullptr;
    platform::Node* panelinternet = nullptr;
    platform::Node* loginQuestion = nullptr;
    platform::Node* slideshow = nullptr;      // carousel of slides
    platform::Node* pagedots = nullptr;       // its page-dot row
    platform::Node* postercarousel = nullptr;
    platform::Node* postercontainer = nullptr;
    platform::Node* popularcontianer = nullptr;
    platform::Node* mostsellingcontianer = nullptr;
    platform::Node* lastproductcontianer = nullptr;
    platform::Node* threeghalebcontianer1 = nullptr;
    platform::Node* script = nullptr;
    std::string homecard = "homecard";
    std::string slide = "slide";
    std::string pagedot = "pagedot";
    void bind(platform::Binder& b);
};

class image : public platform::Behaviour, public HomeFeedApi {
public:
    // Public because a helper outside the class maps each section to its path and task names.
    enum class Section { Popular, MostSelling, LastProduct };

    void bind(platform::Binder& b) override;
    void awake() override;
    void start() override;
    void update() override;

    void startall() override;
    void showall(const std::string& number);
    void reloadscene();

    const imageFields& fields() const { return f_; }
    // Slides, sections, posters and grid cards all write it, so it depends on which download ends
    // last. A failed one leaves it unchanged.
    platform::PicturePtr webTexture;  // the most recently downloaded picture

private:
    platform::Task timecalte();
    platform::Task timecal();
    platform::Task timecal1();
    platform::Task slid();
    platform::Task section(Section s);
    platform::Task refreshSection(Section s);
    platform::Task posterr(int tile, std::string picturePath, std::string productId);
    platform::Task threeghalebproduct(int slot);
    platform::Task start1();
    platform::Task setpopular();
    platform::Task delpopular();

    void reveal();
    void openProduct(const std::string& id);
    void bindFavouriteButtons(platform::Node& card, int addPos, int removePos, const std::string& id);
    void homeAdd(const std::string& id, platform::Node* add, platform::Node* remove);
    void homeRemove(const std::string& id, platform::Node* add, platform::Node* remove);
    void addPageDot();
    platform::Node* container(Section s) const;
    platform::Node* gridCard(int slot) const;
    platform::widgets::Carousel* carousel(platform::Node* n) const;

    imageFields f_;
    // Never goes back to false, so repeated reveal calls from the tasks do nothing more.
    bool revealed_ = false;
    LoadingScreen loading_;
};

}  // namespace shop
