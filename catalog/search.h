/*
 * Each frame update() passes the text length to trigger_, whose Search step stops all running
 * tasks, empties the suggestions and starts searchtxt(). setbool() starts searchshow() for the
 * full cards instead. A tap in either list ends in openProduct(), which stores the id before
 * calling the panel's test().
 */
#pragma once
// Product search: suggestions while typing (names only), and the full result list
// (`setbool`), both from "/search" with the field's text.
#include <string>

#include "catalog/search_trigger.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/binder.h"
#include "platform/pictures/picture.h"

namespace platform {
struct InputField;
}

namespace shop {

struct searchFields {
    platform::Node* searchobj = nullptr;
    platform::InputField* mainsearchinput = nullptr;
    platform::Node* shopcontianer = nullptr;     // suggestions
    platform::Node* notobj = nullptr;
    platform::Node* searchcontianer = nullptr;   // full results
    platform::Node* categotis = nullptr;
    platform::Node* script = nullptr;
    std::string suggestion = "suggestion";
    std::string resultcard = "searchcard";
    void bind(platform::Binder& b);
};

class search : public platform::Behaviour {
public:
    void bind(platform::Binder& b) override;
    void awake() override;
    void update() override;

    void searchbtn();
    void searchclose();
    void setbool();

    // Entries made so far by the latest search; both tasks share it and reset it once a reply
    // parses.
    int index = 0;
    int kill() const { return trigger_.kill(); }
    platform::PicturePtr webTexture;
    const searchFields& fields() const { return f_; }

private:
    platform::Task searchtxt();
    platform::Task searchshow();
    void openProduct(const std::string& id, bool fromSuggestion);

    searchFields f_;
    catalog::SearchTrigger trigger_;
};

}  // namespace shop
