#pragma once
// The e-mail test of the profile form. "\w" means a letter of any script, a digit or
// "_", and letters match in either case, so the pattern runs on PCRE2 in UTF mode with
// Unicode properties; std::regex cannot express that.
#include <string_view>

namespace shop::account {

// True when the whole of `text` is an address the profile form accepts. Invalid UTF-8
// and texts longer than any real address are rejected without matching.
bool isAcceptedEmail(std::string_view text);

}  // namespace shop::account
