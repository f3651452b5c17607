#pragma once
// Writes the profile of a successful "/login" or "/register" reply into the store.
#include "platform/net/records/data01.h"

namespace platform {
class PrefStore;
}

namespace shop::account {

enum class ProfileIds { Written, Skipped };

// "fname", "lname", "state_name", "city_name", "address", "email", "username", "userid",
// "regid", "upro_tell", "code_posti"; "stateid" and "cityid" too unless skipped (the
// remembered login leaves them as they are).
void writeLoginProfile(platform::PrefStore& prefs, const platform::Data01& d, ProfileIds ids);

}  // namespace shop::account
