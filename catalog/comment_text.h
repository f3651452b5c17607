#pragma once
// Comment texts as the customer reads them. The shop stores comments and its replies as
// the editor wrote them, paragraph markup and entities included; both comment lists show
// them as plain text, with the writer's name on a line of its own.
#include <string>

namespace shop::catalog {

// Markup removed (tags, comments), entities decoded ("&nbsp;", "&amp;", "&#1740;" ...),
// runs of white space folded to one blank, ends trimmed. A "<" that opens no tag stays.
std::string plainText(const std::string& html);

// The writer's name, a line break, then the comment.
std::string commentLine(const std::string& writer, const std::string& text);
// Two blanks, the shop's label, ": " and its reply.
std::string replyLine(const std::string& label, const std::string& reply);

}  // namespace shop::catalog
