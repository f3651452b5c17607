#pragma once
// The phone's back key outside "main": each of these scenes answers a press (never a
// held key) by showing its exit question; the question's buttons leave or hide it.
#include "core/exit_question.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/binder.h"

namespace shop {

// A scene the app can be left from: leaving quits.
class panelfirst : public ExitQuestion {
public:
    void outapp() override;
};

// The camera screens: leaving goes back to the shop through "fa".
class backcamera : public ExitQuestion {
public:
    void outapp() override;
};

// Shows the back and close buttons a while after a screen was opened, so a customer does
// not leave it by a stray tap while it settles. `setactiv` starts the wait from zero,
// `setfalse` stops it; once past the delay the buttons stay shown until `setfalse`.
// With `activeOnStart` the wait begins when the screen first shows.
class screen : public platform::Behaviour {
public:
    void bind(platform::Binder& b) override;
    void start() override;
    void update() override;
    void setactiv();
    void setfalse();

    platform::Node* back = nullptr;
    platform::Node* menuclose = nullptr;
    float dleybeforloadin = 2;
    float timeelpsd = 0;
    bool check = false;
    bool activeOnStart = false;

protected:
    virtual void reveal();
};

// The same wait, revealing one more button.
class load : public screen {
public:
    void bind(platform::Binder& b) override;
    platform::Node* butten = nullptr;

protected:
    void reveal() override;
};

}  // namespace shop
