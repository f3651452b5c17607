/*
 * Copies the customer record of a login or registration reply into the preference store, one
 * string per key, replacing what each key held.
 */
#include "account/profile_keys.h"

#include "platform/store/pref_store.h"

namespace shop::account {

void writeLoginProfile(platform::PrefStore& p, const platform::Data01& d, ProfileIds ids) {
    p.setString("fname", d.upro_fname);
    p.setString("lname", d.upro_lname);
    // With Skipped the stored ids stay as they were, while the state and city names are still
    // overwritten.
    if (ids == ProfileIds::Written) p.setString("stateid", d.upro_state);
    p.setString("state_name", d.state_name);
    if (ids == ProfileIds::Written) p.setString("cityid", d.upro_city);
    p.setString("city_name", d.upro_citiy_Name);
    p.setString("address", d.upro_address);
    p.setString("email", d.uacc_email);
    p.setString("username", d.uacc_username);
    p.setString("userid", d.user_ID);
    p.setString("regid", d.upro_reg_id);
    p.setString("upro_tell", d.upro_tell);
    p.setString("code_posti", d.code_posti);
}

}  // namespace shop::account
