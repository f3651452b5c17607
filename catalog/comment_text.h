#pragma once
// Comment texts. The detail panel strips the server's paragraph markup; the
// all-comments view shows the texts exactly as they came.
#include <string>

namespace shop::catalog {

std::string removeAll(std::string text, const std::string& fragment);

// writer + comment, on the panel (markup removed) and in the all-comments view (as is).
std::string panelComment(const std::string& writer, const std::string& text);
std::string fullComment(const std::string& writer, const std::string& text);
// Two blanks, the shop's label, ": " and its reply.
std::string panelReply(const std::string& label, const std::string& reply);
std::string fullReply(const std::string& label, const std::string& reply);

}  // namespace shop::catalog
