/*
 * Registers ten account controllers in the behaviour registry, each under a string spelled exactly
 * like its class name, capitals included; EveryFrame has no entry, since its pure virtual
 * everyFrame() means it cannot be instantiated by itself.
 */
#include "account/behaviours.h"

#include "account/Login.h"
#include "account/Register.h"
#include "account/aboutpage.h"
#include "account/accountnav.h"
#include "account/backlogin.h"
#include "account/changepass.h"
#include "account/forgot.h"
#include "account/myorders.h"
#include "account/supportpage.h"
#include "account/update.h"

namespace shop {

void registerAccountBehaviours(platform::BehaviourRegistry& r) {
    r.add<Login>("Login");
    r.add<backlogin>("backlogin");
    r.add<Register>("Register");
    r.add<forgot>("forgot");
    r.add<changepass>("changepass");
    r.add<update>("update");
    r.add<accountnav>("accountnav");
    r.add<myorders>("myorders");
    r.add<supportpage>("supportpage");
    r.add<aboutpage>("aboutpage");
}

}  // namespace shop
