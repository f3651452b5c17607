#include "account/Login.h"

#include "core/stand_in.h"

namespace shop {

void Login::bind(platform::Binder& b) {
    b.action("LoadingLogin", [this] { LoadingLogin(); });
}

void Login::LoadingLogin() { notBuiltYet("Login", "LoadingLogin"); }

}  // namespace shop
