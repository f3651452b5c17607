#include "catalog/comment_text.h"

namespace shop::catalog {

std::string removeAll(std::string text, const std::string& fragment) {
    if (fragment.empty()) return text;
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    for (auto hit = text.find(fragment); hit != std::string::npos; hit = text.find(fragment, at)) {
        out.append(text, at, hit - at);
        at = hit + fragment.size();
    }
    out.append(text, at, std::string::npos);
    return out;
}

std::string panelComment(const std::string& writer, const std::string& text) {
    return removeAll(removeAll(writer + text, "<p>"), "&nbsp;</p>");
}

std::string fullComment(const std::string& writer, const std::string& text) { return writer + text; }

std::string panelReply(const std::string& label, const std::string& reply) {
    return removeAll(removeAll(fullReply(label, reply), "<p>"), "</p>");
}

std::string fullReply(const std::string& label, const std::string& reply) { return "  " + label + ": " + reply; }

}  // namespace shop::catalog
