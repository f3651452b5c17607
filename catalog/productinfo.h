/*
 * Declares the panel's behaviour, which other controllers reach through ProductPanelApi or, like
 * search, by its own type. A caller stores the product id in the preference first and then calls
 * test(), which takes no argument. Server work is declared as tasks, so results can arrive frames
 * after the call that asked for them.
 */
#pragma once
// The product detail panel: gallery, attributes, buy panel, favourites, related
// products, AR button, comments, the all-comments view and the comment box.
#include <string>

#include "core/api/catalog.h"
#include "core/loading_screen.h"
#include "platform/net/records/data01.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/binder.h"
#include "platform/scene/geometry.h"
#include "platform/pictures/picture.h"

namespace platform {
struct InputField;
struct Text;
}  // namespace platform

namespace shop {

// Non-owning pointers, null until bound; those marked optional may stay null and need a check
// before use.
struct productinfoFields {
    platform::Node* informationobjext = nullptr;
    platform::Node* maincontianer = nullptr;
    platform::Text* productname = nullptr;
    platform::Node* mainbg = nullptr;
    platform::Node* buyobj = nullptr;
    platform::Node* sss = nullptr;              // gallery carousel
    platform::Node* slidecontianer = nullptr;
    platform::Node* pagintion = nullptr;
    platform::Node* shopcontianer = nullptr;    // related products
    platform::Node* cmcontianer = nullptr;
    platform::Node* cmcontianermore = nullptr;
    platform::Node* informationcm = nullptr;    // the all-comments view
    platform::InputField* sendcmtxt = nullptr;
    platform::Node* panelconfirm = nullptr;
    platform::Node* panelbroken = nullptr;
    platform::Node* loginQuestion = nullptr;
    platform::Node* arcoreobj = nullptr;
    platform::Node* progressBar = nullptr;      // optional
    platform::Node* upmebag = nullptr;          // optional
    platform::Text* aboutproduct = nullptr;     // optional
    platform::Text* producttedad = nullptr;     // optional
    platform::Node* canvas = nullptr;
    platform::Node* loading = nullptr;
    platform::VideoPlayer* VideoPlayer = nullptr;
    platform::Node* script = nullptr;
    std::string slideitemprefab = "galleryslide";
    std::string toggle = "gallerydot";
    std::string shopitemprefab = "relateditem";
    std::string cmitemprefab = "comment";
    std::string admincmitemprefab = "adminreply";
    std::string dot = "separator";
    void bind(platform::Binder& b);
};

class productinfo : public platform::Behaviour, public ProductPanelApi {
public:
    // Failed network checks in a row after which the panel stops reopening itself.
    static constexpr int kGiveUpAfter = 3;

    void bind(platform::Binder& b) override;
    void awake() override;
    void start() override;

    void test() override;
    void poster();
    // Forwards to test(), so by that method's contract it opens the stored product rather than
    // merely ending work.
    void stopall() { test(); }
    void stopcortain() override;
    void tr();
    void sendcmclick();
    void getcommentvoid();
    void closecomments();
    void closenotices();

    int index = 0;
    platform::Vec2 move{};
    platform::PicturePtr webTexture;
    int failedChecks() const { return failedChecks_; }
    const productinfoFields& fields() const { return f_; }

private:
    // These are coroutines: whatever follows a co_await runs later, when the panel may already
    // show another product.
    platform::Task info();
    platform::Task timecal();
    platform::Task getcomment(bool allComments);
    platform::Task sendcomment();
    platform::Task setpopular();
    platform::Task setunpopular();

    void open(bool fromCheck);
    void resetPanel();
    void giveUp();
    void fill(const platform::Data01& product);
    // The caller picks the list and must rule out null before dereferencing it.
    void addComment(platform::Node& list, const platform::Data01& record);
    void addFavourite();
    void removeFavourite();
    // The id comes by reference, so a tap handler needs its own copy, as search's handlers keep by
    // capturing the string by value.
    void openRelated(const std::string& id);
    void callStartall();
    void refreshNotice();
    void firstSlide();
    platform::Node* addButton() const;
    platform::Node* removeButton() const;

    productinfoFields f_;
    // Counts failures in a row against kGiveUpAfter: two failures, a success and another failure
    // must not add up to three.
    int failedChecks_ = 0;
    // Every begin() needs a matching end(), or the main interface stays hidden behind the video.
    // Its pointers start null and both calls skip null ones.
    LoadingScreen loading_;
};

}  // namespace shop
