#pragma once
// A form's checks as a table of rows, read top to bottom: the first row whose condition
// holds stops the form, shows its marks and writes its message. A form with no such row
// may be sent. Rows without a message let the marks speak; a row without marks or message
// refuses the form without a word.
#include <span>
#include <vector>

namespace platform {
class Node;
}

namespace shop::account {

struct FormRule {
    bool fails;
    std::vector<platform::Node*> marks;
    const char* message = nullptr;
};

// The first row that fails, or null when none does.
const FormRule* firstFailing(std::span<const FormRule> rules);

// Shows the first failing row's marks and message (in `messagePanel`); true when no row
// fails and the form may be sent.
bool formPasses(std::span<const FormRule> rules, platform::Node* messagePanel);

}  // namespace shop::account
