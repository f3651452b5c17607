/*
 * Turns a command's target text into a node, trying it as a behaviour's field first and as a node
 * path second.
 */
#include "platform/automation/target.h"

#include "platform/scene/behaviour.h"
#include "platform/scene/node.h"
#include "platform/scene/scene.h"

namespace platform::automation {

Node* resolveTarget(Scene& scene, std::string_view target, std::string& error) {
    auto slash = target.find('/');
    std::string_view head = target.substr(0, slash);
    std::string_view tail = slash == std::string_view::npos ? std::string_view{} : target.substr(slash + 1);
    if (auto dot = head.find('.'); dot != std::string_view::npos) {
        if (Behaviour* b = scene.behaviourByClass(head.substr(0, dot))) {
            if (Node* n = b->fieldNode(head.substr(dot + 1))) {
                // For "click.favoriteobj/2/0" the field is "favoriteobj" and the tail "2/0". A
                // tail that leads nowhere ends the search here with an error, without trying the
                // text as a path.
                Node* at = tail.empty() ? n : n->at(tail);
                if (!at) error = "no element " + std::string(tail) + " under " + std::string(head);
                return at;
            }
        }
        // Not a behaviour's field: node names may hold dots too.
    }
    if (Node* n = scene.findNode(target)) return n;
    error = "no node at " + std::string(target);
    return nullptr;
}

}  // namespace platform::automation
