#pragma once
// The AR download and camera screens: the back key shows the exit question; buttons go
// back to the shop, hide or show the download panels, slide the content between its
// search and downloads places, forget the language choice and release the AR bundle.
#include <string>

#include "core/exit_question.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/binder.h"

namespace shop {

class backandbuttons : public ExitQuestion {
public:
    struct Position {
        float x = 0, y = 0, z = 0;  // y grows upwards, as the content's designers wrote it
    };

    void bind(platform::Binder& b) override;
    void awake() override;

    void backtomain();
    void quit();
    void outapp() override;
    void inapp();
    void inappdownloads();
    void ifdownload();
    void deleteLanguage();  // the scene action "delete"
    void transformcontentsearch();
    void transformcontentdownloads();
    void transformcontenta();
    void unl();

    std::string url;
    platform::Node *panel = nullptr, *paneldownloads = nullptr, *scrolldownload = nullptr;
    Position tran;

private:
    void moveTo();
    Position home_;  // where the scene put the object
};

}  // namespace shop
