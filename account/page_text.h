#pragma once
// A web page's readable text, for showing a page of the shop inside the app without a
// browser engine: no markup, no script, nothing the page could make the app do.
#include <string>
#include <string_view>

namespace shop {

// The text of the page's body: tags dropped (with what script, style, title and head hold),
// the common character references decoded, blocks and line breaks as line ends, runs of
// blanks as one, at most `limit` bytes (cut at a character's start).
std::string plainTextOfPage(std::string_view html, std::size_t limit = 16384);

}  // namespace shop
