#pragma once
// Buttons that leave the app for the shop's web pages and channels. Every address is a
// setting (see core/default_settings.cpp); one written as a path (starting "/") lies on the
// shop's web host. Addresses go to the app's browser service, which takes web
// addresses only; the outcome is not looked at.
#include <string>

#include "core/web_links.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/binder.h"

namespace shop {

class socialmedia : public platform::Behaviour {
public:
    void bind(platform::Binder& b) override;
    void telegram();
    void insta();
    void bale();
    void soroush();
    void aparat();
    void website();
    void updateavalabi();
};

// Three addresses a scene may replace with its own settings' names; by default the app
// page, the terms page and the home page.
class link : public platform::Behaviour {
public:
    void bind(platform::Binder& b) override;
    void tutorialLink();
    void termsLink();
    void aboutUs();

    std::string url1 = "linkAppPage", url2 = "linkTerms", url3 = "linkWebsite";
};

class links : public platform::Behaviour {
public:
    void bind(platform::Binder& b) override;
    void khajo();
    void alighapou();
    void reload();  // the AR development catalogue
};

}  // namespace shop
