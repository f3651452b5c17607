#pragma once
// Customers: SMS codes, login, registration, password reset and change,
// profile and address.
#include "api/reply.h"
#include "api/services.h"

namespace shop::api {

Reply sendSms(Services& s, const Call& c);
Reply login(Services& s, const Call& c);
// "/register" carries five different forms; this tells them apart by fields.
Reply registerForm(Services& s, const Call& c);

// Looks up a customer id sent as "user_id"; nullopt when malformed or unknown.
std::optional<std::int64_t> findCustomer(db::Connection& conn, const std::string& userId);

// The customer of "user_id" when the form's "password" is that customer's: what the
// endpoints that show a customer's own records ask for, since an id alone is guessable.
std::optional<std::int64_t> provenCustomer(Services& s, const Call& c);

}  // namespace shop::api
