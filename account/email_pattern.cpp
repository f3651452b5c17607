#include "account/email_pattern.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <memory>

#include <spdlog/spdlog.h>

namespace shop::account {

namespace {

constexpr const char* kPattern =
    R"(^(([\w-]+\.)+[\w-]+|([a-zA-Z]{1}|[\w-]{2,}))@((([0-1]?[0-9]{1,2}|25[0-5]|2[0-4][0-9])\.)"
    R"(([0-1]?[0-9]{1,2}|25[0-5]|2[0-4][0-9])\.([0-1]?[0-9]{1,2}|25[0-5]|2[0-4][0-9])\.)"
    R"(([0-1]?[0-9]{1,2}|25[0-5]|2[0-4][0-9])){1}|([a-zA-Z]+[\w-]+\.)+[a-zA-Z]{2,4})$)";

// Far above any real address; keeps a pasted essay from costing a frame.
constexpr std::size_t kMaxBytes = 1024;
// Bounds the backtracking of the nested repeats on hostile input.
constexpr uint32_t kMatchLimit = 200000;

struct CodeDeleter {
    void operator()(pcre2_code* c) const { pcre2_code_free(c); }
};
struct MatchDataDeleter {
    void operator()(pcre2_match_data* m) const { pcre2_match_data_free(m); }
};
struct ContextDeleter {
    void operator()(pcre2_match_context* m) const { pcre2_match_context_free(m); }
};

struct Compiled {
    std::unique_ptr<pcre2_code, CodeDeleter> code;
    std::unique_ptr<pcre2_match_context, ContextDeleter> context;
};

Compiled compile() {
    Compiled c;
    int error = 0;
    PCRE2_SIZE offset = 0;
    // DOLLAR_ENDONLY: "$" must not accept a trailing newline; the whole input must match.
    c.code.reset(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(kPattern), PCRE2_ZERO_TERMINATED,
                               PCRE2_UTF | PCRE2_UCP | PCRE2_CASELESS | PCRE2_DOLLAR_ENDONLY, &error, &offset,
                               nullptr));
    if (!c.code) {
        PCRE2_UCHAR buffer[256];
        pcre2_get_error_message(error, buffer, sizeof buffer);
        spdlog::error("e-mail pattern does not compile at {}: {}", offset, reinterpret_cast<const char*>(buffer));
        return c;
    }
    c.context.reset(pcre2_match_context_create(nullptr));
    if (c.context) pcre2_set_match_limit(c.context.get(), kMatchLimit);
    return c;
}

// Compiled once; the compiled pattern is immutable and safe to share.
const Compiled& pattern() {
    static const Compiled compiled = compile();
    return compiled;
}

}  // namespace

bool isAcceptedEmail(std::string_view text) {
    if (text.empty() || text.size() > kMaxBytes) return false;
    const Compiled& p = pattern();
    if (!p.code) return false;
    std::unique_ptr<pcre2_match_data, MatchDataDeleter> md(pcre2_match_data_create_from_pattern(p.code.get(), nullptr));
    if (!md) return false;
    // Invalid UTF-8 makes pcre2_match return an error code, which counts as no match.
    int rc = pcre2_match(p.code.get(), reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0, md.get(),
                         p.context.get());
    return rc >= 0;
}

}  // namespace shop::account
