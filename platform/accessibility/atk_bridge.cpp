// The scene on the accessibility bus through ATK and its at-spi2 adaptor. The app has no
// GTK: ATK's utility class is given the app's root object here, and the GLib main context
// (where the adaptor's D-Bus connection lives) is iterated from the app's loop without
// blocking.
//
// Accessible objects stand for nodes by reference (position and address, checked before
// each use), so a node destroyed under a screen reader's feet only makes its object
// defunct. The model is worked out again when the scene changed since the last question.
#include <atk-bridge.h>
#include <atk/atk.h>
#include <glib.h>
#include <poll.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include <spdlog/spdlog.h>

#include "platform/accessibility/accessibility.h"
#include "platform/accessibility/scene_model.h"
#include "platform/loop/app_context.h"
#include "platform/render/input_router.h"
#include "platform/render/layout.h"
#include "platform/scene/keyboard_focus.h"
#include "platform/scene/node.h"
#include "platform/scene/scene.h"
#include "platform/scene/ui.h"

namespace platform::accessibility {

namespace {

class AtkBridge;
// ATK's callbacks are plain C functions with no pointer to the app, so they reach the bridge
// through this. begin() sets it and the destructor clears it. An accessible object can outlive the
// bridge when someone else holds a reference, which is why the callbacks test it for null and fall
// back to an empty or defunct answer.
AtkBridge* theBridge = nullptr;  // ATK's root is one per process

// --- the object types -------------------------------------------------------------------

struct ShopAccessible {
    AtkObject parent;
    int item;         // index in the bridge's model; -1: the window
    bool defunct;
};
struct ShopAccessibleClass {
    AtkObjectClass parent;
};

GType shop_accessible_get_type();
GType shop_control_get_type();
GType shop_field_get_type();
GType shop_root_get_type();

// Holds one model of the scene in three parallel vectors, where index k means the same control in
// items_, refs_ and objects_. Questions from the bus arrive as callbacks while pump() iterates the
// GLib context; they call refresh() where the answer depends on the current scene, then read the
// vectors by the index stored in the object. descriptors() and longestWait() tell the loop when
// the next pump is due.
class AtkBridge : public Bridge {
public:
    AtkBridge(AppContext& app, render::InputRouter& router, std::string title)
        : app_(app), router_(router), title_(std::move(title)) {}
    ~AtkBridge() override;

    bool begin();
    void pump() override;
    void descriptors(std::vector<WaitFd>& fds) override;
    std::chrono::milliseconds longestWait() override { return wait_; }

    // The model, brought up to date with the scene.
    void refresh();
    const std::string& title() const { return title_; }
    AtkObject* root() { return root_; }
    AtkObject* window() { return window_; }
    const Item* item(int k) const { return k >= 0 && k < static_cast<int>(items_.size()) ? &items_[k] : nullptr; }
    // Null when there is no scene, the index is out of range or the reference no longer resolves
    // in the shown tree. Callers have to test the result even right after checking the index.
    Node* node(int k) {
        Scene* scene = app_.scene();
        return scene && k >= 0 && k < static_cast<int>(refs_.size()) ? refs_[k].resolve(scene->root()) : nullptr;
    }
    // Passing -1 gives the top level, the children of the window. The pointers are borrowed from
    // objects_, and the order is that of the model, so a position in this vector serves as the
    // child index in refChild() and indexInParent().
    std::vector<AtkObject*> childrenOf(int k) {
        std::vector<AtkObject*> out;
        for (std::size_t i = 0; i < items_.size(); ++i)
            if (items_[i].parent == k) out.push_back(objects_[i]);
        return out;
    }
    // An index of -1, the parent of a top-level item, falls through to the window, so an item's
    // parent field can be passed in unchecked.
    AtkObject* object(int k) { return k >= 0 && k < static_cast<int>(objects_.size()) ? objects_[k] : window_; }
    void press(int k) {
        Scene* scene = app_.scene();
        Node* n = node(k);
        if (scene && n) router_.press(scene->root(), *n);
    }
    // Focus has two sources: a field being edited keeps its own flag, while other controls are
    // marked by the keyboard's focus ring. Either one counts.
    bool focused(int k) {
        Node* n = node(k);
        if (!n) return false;
        if (auto* f = n->get<InputField>(); f && f->focused()) return true;
        auto* ring = n->get<KeyboardFocus>();
        return ring && ring->on;
    }

private:
    // Tells the reader where the focus went (Tab, a tap into a field), as it happens.
    void notifyFocus();

    AppContext& app_;
    render::InputRouter& router_;
    std::string title_;
    AtkObject* root_ = nullptr;
    AtkObject* window_ = nullptr;
    std::vector<Item> items_;
    std::vector<render::NodeRef> refs_;
    std::vector<AtkObject*> objects_;
    // The scene and revision the model was last built from. Both are compared, because a different
    // scene may carry the same revision number.
    const Scene* scene_ = nullptr;
    std::uint64_t revision_ = ~std::uint64_t(0);
    std::vector<GPollFD> pollFds_;
    // About twelve days, standing for no deadline. descriptors() replaces it with the GLib
    // context's own timeout, so longestWait() is current after a call to descriptors().
    std::chrono::milliseconds wait_{1 << 30};
    const Scene* focusScene_ = nullptr;
    std::uint64_t focusRevision_ = ~std::uint64_t(0);
    const Node* focusNode_ = nullptr;   // compared only, never followed
    AtkObject* focusObject_ = nullptr;  // held while it is the focused one
};

// Also used on AtkAction, AtkText and AtkEditableText pointers: a GObject interface pointer is the
// instance pointer under another type. It checks nothing, so it must be given window or control
// objects and not the root, which has no item field.
ShopAccessible* self(gpointer p) { return reinterpret_cast<ShopAccessible*>(p); }

// AtkObject

const gchar* accessibleName(AtkObject* o) {
    if (!theBridge) return "";
    // Refresh comes before the index is read, since it may renumber the objects or mark this one
    // defunct. The returned pointer belongs to the model or the title, so a later rebuild of the
    // model can end its life.
    theBridge->refresh();
    const Item* it = theBridge->item(self(o)->item);
    if (self(o)->item < 0) return theBridge->title().c_str();
    // A defunct object keeps its last index, which may by now belong to another control. Without
    // this test it would answer with that control's name.
    return it && !self(o)->defunct ? it->name.c_str() : "";
}

gint childCount(AtkObject* o) {
    if (!theBridge || self(o)->defunct) return 0;
    theBridge->refresh();
    return static_cast<gint>(theBridge->childrenOf(self(o)->item).size());
}

AtkObject* refChild(AtkObject* o, gint i) {
    if (!theBridge || self(o)->defunct) return nullptr;
    theBridge->refresh();
    auto kids = theBridge->childrenOf(self(o)->item);
    if (i < 0 || i >= static_cast<gint>(kids.size())) return nullptr;
    // ATK's ref_child hands a reference to the caller, so one is added here; the model's own
    // reference stays in objects_.
    return ATK_OBJECT(g_object_ref(kids[static_cast<std::size_t>(i)]));
}

gint indexInParent(AtkObject* o) {
    if (!theBridge) return -1;
    theBridge->refresh();
    // The window is the single child of the root, so its index is fixed.
    if (self(o)->item < 0) return 0;
    const Item* it = theBridge->item(self(o)->item);
    if (!it || self(o)->defunct) return -1;
    auto kids = theBridge->childrenOf(it->parent);
    auto at = std::find(kids.begin(), kids.end(), o);
    return at == kids.end() ? -1 : static_cast<gint>(at - kids.begin());
}

AtkObject* parentOf(AtkObject* o) {
    if (!theBridge) return nullptr;
    if (self(o)->item < 0) return theBridge->root();
    theBridge->refresh();
    const Item* it = theBridge->item(self(o)->item);
    // An object that has left the model reports the window as its parent, which keeps the path up
    // to the root whole for a reader still holding it.
    return it && !self(o)->defunct ? theBridge->object(it->parent) : theBridge->window();
}

AtkRole roleOf(AtkObject* o) {
    if (self(o)->item < 0) return ATK_ROLE_FRAME;
    const Item* it = theBridge ? theBridge->item(self(o)->item) : nullptr;
    if (!it) return ATK_ROLE_INVALID;
    switch (it->role) {
        case Role::Button: return ATK_ROLE_PUSH_BUTTON;
        case Role::TextField: return ATK_ROLE_ENTRY;
        case Role::PasswordField: return ATK_ROLE_PASSWORD_TEXT;
        case Role::CheckBox: return ATK_ROLE_CHECK_BOX;
        case Role::Image: return ATK_ROLE_IMAGE;
        case Role::List: return ATK_ROLE_LIST;
    }
    return ATK_ROLE_UNKNOWN;
}

// Builds a new set for every question and passes its ownership to the caller, as ATK's
// ref_state_set expects. Nothing is cached, so the flags follow the node's components as they are
// at that moment.
AtkStateSet* stateSet(AtkObject* o) {
    AtkStateSet* s = atk_state_set_new();
    if (!theBridge || self(o)->defunct) {
        atk_state_set_add_state(s, ATK_STATE_DEFUNCT);
        return s;
    }
    theBridge->refresh();
    atk_state_set_add_state(s, ATK_STATE_VISIBLE);
    atk_state_set_add_state(s, ATK_STATE_SHOWING);
    const int k = self(o)->item;
    if (k < 0) {
        atk_state_set_add_state(s, ATK_STATE_ENABLED);
        atk_state_set_add_state(s, ATK_STATE_ACTIVE);
        // Its children change with every screen: readers ask for them rather than keep them.
        atk_state_set_add_state(s, ATK_STATE_MANAGES_DESCENDANTS);
        return s;
    }
    const Item* it = theBridge->item(k);
    Node* n = theBridge->node(k);
    // The index can be valid while the node behind it no longer resolves; the control is then
    // reported as defunct instead of with guessed states.
    if (!it || !n) {
        atk_state_set_add_state(s, ATK_STATE_DEFUNCT);
        return s;
    }
    // Stays true for a node with none of these components, such as a picture. If a node has
    // several, the later test decides: Toggle over InputField over Button.
    bool enabled = true;
    if (auto* b = n->get<Button>()) enabled = b->interactable;
    if (auto* f = n->get<InputField>()) enabled = f->interactable;
    if (auto* t = n->get<Toggle>()) {
        enabled = t->interactable;
        atk_state_set_add_state(s, ATK_STATE_CHECKABLE);
        if (t->isOn) atk_state_set_add_state(s, ATK_STATE_CHECKED);
    }
    if (enabled) {
        atk_state_set_add_state(s, ATK_STATE_ENABLED);
        atk_state_set_add_state(s, ATK_STATE_SENSITIVE);
    }
    // Pictures and lists are there to be read and offer no action, so they are not announced as
    // places the focus can go.
    if (it->role != Role::Image && it->role != Role::List) {
        atk_state_set_add_state(s, ATK_STATE_FOCUSABLE);
        if (theBridge->focused(k)) atk_state_set_add_state(s, ATK_STATE_FOCUSED);
    }
    if (it->role == Role::TextField || it->role == Role::PasswordField) {
        atk_state_set_add_state(s, ATK_STATE_EDITABLE);
        atk_state_set_add_state(s, ATK_STATE_SINGLE_LINE);
    }
    if (it->role == Role::List) atk_state_set_add_state(s, ATK_STATE_MANAGES_DESCENDANTS);
    return s;
}

// Set up once on the base type. GObject copies a parent's class struct into its subclasses, so
// ShopControl and ShopField inherit these functions without a class_init of their own.
void accessible_class_init(gpointer klass, gpointer) {
    AtkObjectClass* k = ATK_OBJECT_CLASS(klass);
    k->get_name = accessibleName;
    k->get_n_children = childCount;
    k->ref_child = refChild;
    k->get_index_in_parent = indexInParent;
    k->get_parent = parentOf;
    k->get_role = roleOf;
    k->ref_state_set = stateSet;
}

// AtkAction: press, as a tap would.

gint actionCount(AtkAction*) { return 1; }
const gchar* actionName(AtkAction* a, gint i) {
    if (i != 0) return nullptr;
    const Item* it = theBridge ? theBridge->item(self(a)->item) : nullptr;
    return it && it->role == Role::CheckBox ? "toggle" : "click";
}
// TRUE means the press was handed to the router, not that the control did something with it. The
// node is resolved first, so a control that has gone answers FALSE.
gboolean doAction(AtkAction* a, gint i) {
    if (i != 0 || !theBridge || self(a)->defunct || !theBridge->node(self(a)->item)) return FALSE;
    theBridge->press(self(a)->item);
    return TRUE;
}
void action_init(gpointer iface, gpointer) {
    auto* i = static_cast<AtkActionIface*>(iface);
    i->get_n_actions = actionCount;
    i->get_name = actionName;
    i->do_action = doAction;
}

// AtkText and AtkEditableText on fields. A masked field reads as one dot per character.

InputField* fieldOf(gpointer o) {
    if (!theBridge || self(o)->defunct) return nullptr;
    Node* n = theBridge->node(self(o)->item);
    return n ? n->get<InputField>() : nullptr;
}
// One bullet replaces one character, not one byte, so offsets into the shown text match offsets
// into the real text. A bullet takes three bytes in UTF-8, which is why the text functions count
// in characters throughout.
std::string shownText(const InputField& f) {
    if (!f.masked) return f.text;
    std::string dots;
    for (glong i = g_utf8_strlen(f.text.c_str(), -1); i > 0; --i) dots += "\u2022";
    return dots;
}
// Offsets are in characters and a negative end means the end of the text: for "abc", 1 to -1 gives
// "bc". End is settled before start, because start is clamped against it; a start past the end
// yields an empty string. The caller frees the result.
gchar* textRange(AtkText* t, gint start, gint end) {
    InputField* f = fieldOf(t);
    if (!f) return g_strdup("");
    std::string s = shownText(*f);
    glong n = g_utf8_strlen(s.c_str(), -1);
    if (end < 0 || end > n) end = static_cast<gint>(n);
    start = std::clamp<gint>(start, 0, end);
    return g_utf8_substring(s.c_str(), start, end);
}
gint characterCount(AtkText* t) {
    InputField* f = fieldOf(t);
    // Counts the real text, which agrees with the masked form because that has one bullet per
    // character.
    return f ? static_cast<gint>(g_utf8_strlen(f->text.c_str(), -1)) : 0;
}
gint caretOffset(AtkText* t) {
    InputField* f = fieldOf(t);
    return f ? f->caret : 0;
}
gunichar characterAt(AtkText* t, gint offset) {
    gchar* s = textRange(t, offset, offset + 1);
    // An offset past the end leaves an empty range and gives 0. With "abc" and offset 5, both ends
    // are clamped to 3.
    gunichar c = *s ? g_utf8_get_char(s) : 0;
    g_free(s);
    return c;
}
void text_init(gpointer iface, gpointer) {
    auto* i = static_cast<AtkTextIface*>(iface);
    i->get_text = textRange;
    i->get_character_count = characterCount;
    i->get_caret_offset = caretOffset;
    i->get_character_at_offset = characterAt;
}

void setContents(AtkEditableText* t, const gchar* text) {
    if (InputField* f = fieldOf(t)) f->setText(text ? text : "");  // as pasted: the field's rules apply
}
// Position counts characters while length counts bytes, as ATK defines them; a negative length
// takes the text up to its terminator. Inserting "X" at 2 into "abcd" joins "ab", "X" and "cd".
void insertText(AtkEditableText* t, const gchar* text, gint length, gint* position) {
    InputField* f = fieldOf(t);
    if (!f || !text || !position) return;
    std::string add = length < 0 ? std::string(text) : std::string(text, static_cast<std::size_t>(length));
    glong n = g_utf8_strlen(f->text.c_str(), -1);
    gint at = std::clamp<gint>(*position, 0, static_cast<gint>(n));
    const char* cut = g_utf8_offset_to_pointer(f->text.c_str(), at);
    // The new text is put together in full before setText() runs, because cut points into the
    // field's own string and would dangle once that changes.
    std::string next = std::string(f->text.c_str(), cut) + add + std::string(cut);
    f->setText(next);
    *position = at + static_cast<gint>(g_utf8_strlen(add.c_str(), -1));
}
// Removes the characters from start up to but not including end: 1 to 3 of "hello" leaves "hlo". A
// negative or too large end means the end of the text, and a start beyond it removes nothing.
void deleteText(AtkEditableText* t, gint start, gint end) {
    InputField* f = fieldOf(t);
    if (!f) return;
    glong n = g_utf8_strlen(f->text.c_str(), -1);
    if (end < 0 || end > n) end = static_cast<gint>(n);
    start = std::clamp<gint>(start, 0, end);
    const char* a = g_utf8_offset_to_pointer(f->text.c_str(), start);
    const char* b = g_utf8_offset_to_pointer(f->text.c_str(), end);
    f->setText(std::string(f->text.c_str(), a) + std::string(b));
}
void editable_init(gpointer iface, gpointer) {
    auto* i = static_cast<AtkEditableTextIface*>(iface);
    i->set_text_contents = setContents;
    i->insert_text = insertText;
    i->delete_text = deleteText;
}

// GType names are registered once per process, so the id is kept in a static and later calls
// return it. The other type functions below follow the same pattern.
GType shop_accessible_get_type() {
    static GType type = 0;
    if (!type) {
        GTypeInfo info{};
        info.class_size = sizeof(ShopAccessibleClass);
        info.class_init = accessible_class_init;
        info.instance_size = sizeof(ShopAccessible);
        type = g_type_register_static(ATK_TYPE_OBJECT, "ShopAccessible", &info, GTypeFlags(0));
    }
    return type;
}

GType shop_control_get_type() {
    static GType type = 0;
    if (!type) {
        GTypeInfo info{};
        info.class_size = sizeof(ShopAccessibleClass);
        info.instance_size = sizeof(ShopAccessible);
        type = g_type_register_static(shop_accessible_get_type(), "ShopControl", &info, GTypeFlags(0));
        GInterfaceInfo action{action_init, nullptr, nullptr};
        g_type_add_interface_static(type, ATK_TYPE_ACTION, &action);
    }
    return type;
}

// Derives from ShopControl, so a field keeps the press action and gains the text interfaces on
// top.
GType shop_field_get_type() {
    static GType type = 0;
    if (!type) {
        GTypeInfo info{};
        info.class_size = sizeof(ShopAccessibleClass);
        info.instance_size = sizeof(ShopAccessible);
        type = g_type_register_static(shop_control_get_type(), "ShopField", &info, GTypeFlags(0));
        GInterfaceInfo text{text_init, nullptr, nullptr};
        GInterfaceInfo editable{editable_init, nullptr, nullptr};
        g_type_add_interface_static(type, ATK_TYPE_TEXT, &text);
        g_type_add_interface_static(type, ATK_TYPE_EDITABLE_TEXT, &editable);
    }
    return type;
}

// The application object: the window is its one child.

gint rootChildren(AtkObject*) { return theBridge ? 1 : 0; }
AtkObject* rootChild(AtkObject*, gint i) {
    return theBridge && i == 0 ? ATK_OBJECT(g_object_ref(theBridge->window())) : nullptr;
}
const gchar* rootName(AtkObject*) { return theBridge ? theBridge->title().c_str() : ""; }
AtkRole rootRole(AtkObject*) { return ATK_ROLE_APPLICATION; }
void root_class_init(gpointer klass, gpointer) {
    AtkObjectClass* k = ATK_OBJECT_CLASS(klass);
    k->get_n_children = rootChildren;
    k->ref_child = rootChild;
    k->get_name = rootName;
    k->get_role = rootRole;
}
// The root uses the plain AtkObject structs, with no item or defunct flag, because it stands for
// no node. Its answers come from the bridge directly.
GType shop_root_get_type() {
    static GType type = 0;
    if (!type) {
        GTypeInfo info{};
        info.class_size = sizeof(AtkObjectClass);
        info.class_init = root_class_init;
        info.instance_size = sizeof(AtkObject);
        type = g_type_register_static(ATK_TYPE_OBJECT, "ShopRoot", &info, GTypeFlags(0));
    }
    return type;
}

// AtkUtil: what a toolkit tells ATK. Event listeners are signal emission hooks on the
// objects' ATK signals ("Gtk:AtkObject:state-change" and the like).

AtkObject* utilRoot() { return theBridge ? theBridge->root() : nullptr; }
const gchar* toolkitName() { return "shopclient"; }
const gchar* toolkitVersion() { return SHOP_VERSION; }

struct Listener {
    guint signal;
    gulong hook;
};
// Maps the ids given to ATK to the signal and hook that GLib needs to remove a listener. Being a
// function static, it is made on first use.
std::unordered_map<guint, Listener>& listeners() {
    static std::unordered_map<guint, Listener> l;
    return l;
}
// Splits "Gtk:AtkObject:state-change" into three parts, looks up the second as a type and the
// third as a signal on it; the first is not used. An event with fewer parts, an unregistered type
// or an unknown signal returns 0, which no successful call returns because ids start at 1.
guint addListener(GSignalEmissionHook hook, const gchar* eventType) {
    gchar** parts = g_strsplit(eventType, ":", 3);
    guint id = 0;
    if (parts && parts[0] && parts[1] && parts[2]) {
        GType type = g_type_from_name(parts[1]);
        if (type) {
            guint signal = g_signal_lookup(parts[2], type);
            if (signal) {
                // The hook receives its own copy of the event name, since the caller's string need
                // not outlive this call. GLib frees the copy when the hook is removed.
                gulong h = g_signal_add_emission_hook(signal, 0, hook, g_strdup(eventType), g_free);
                static guint next = 1;
                id = next++;
                listeners()[id] = {signal, h};
            }
        }
    }
    g_strfreev(parts);
    return id;
}
void removeListener(guint id) {
    auto it = listeners().find(id);
    if (it == listeners().end()) return;
    g_signal_remove_emission_hook(it->second.signal, it->second.hook);
    listeners().erase(it);
}

// --- the bridge -------------------------------------------------------------------------

AtkObject* makeObject(GType type, int item) {
    auto* o = ATK_OBJECT(g_object_new(type, nullptr));
    self(o)->item = item;
    self(o)->defunct = false;
    return o;
}

// Fills in ATK's utility class, makes the root and window, then joins the bus. On failure the two
// objects are left for the destructor to release.
bool AtkBridge::begin() {
    AtkUtilClass* util = ATK_UTIL_CLASS(g_type_class_ref(ATK_TYPE_UTIL));
    util->get_root = utilRoot;
    util->get_toolkit_name = toolkitName;
    util->get_toolkit_version = toolkitVersion;
    util->add_global_event_listener = addListener;
    util->remove_global_event_listener = removeListener;
    root_ = ATK_OBJECT(g_object_new(shop_root_get_type(), nullptr));
    window_ = makeObject(shop_accessible_get_type(), -1);
    atk_object_set_parent(window_, root_);
    // Must be set before the adaptor starts, because the adaptor asks ATK for the root and
    // utilRoot() answers from this pointer.
    theBridge = this;
    if (atk_bridge_adaptor_init(nullptr, nullptr) != 0) {
        theBridge = nullptr;
        return false;
    }
    return true;
}

AtkBridge::~AtkBridge() {
    if (focusObject_) g_object_unref(focusObject_);
    // The adaptor is shut down while the bridge and its objects are still whole, in case it asks
    // about them on the way out. After a failed begin() the pointer is null, so an adaptor that
    // did not start is not cleaned up.
    if (theBridge == this) atk_bridge_adaptor_cleanup();
    theBridge = nullptr;
    for (AtkObject* o : objects_) g_object_unref(o);
    if (window_) g_object_unref(window_);
    if (root_) g_object_unref(root_);
}

// Rebuilds the model when the scene or its revision changed, and otherwise returns at once, which
// makes it cheap to call from each question. Going from controls A, B, C to A, C, D keeps the
// objects of A and C, moves C from index 2 to 1, makes a new object for D and turns B's defunct.
// With no scene the model becomes empty.
void AtkBridge::refresh() {
    Scene* scene = app_.scene();
    if (scene == scene_ && scene && scene->revision() == revision_) return;
    scene_ = scene;
    revision_ = scene ? scene->revision() : 0;
    std::vector<Item> items;
    if (scene) items = describeScene(scene->root(), render::computeLayout(scene->root()));
    // Objects of nodes still described in the same role keep their identity; the others
    // go defunct.
    std::unordered_map<const Node*, std::pair<AtkObject*, Role>> kept;
    for (std::size_t i = 0; i < items_.size(); ++i) kept[items_[i].node] = {objects_[i], items_[i].role};
    std::vector<AtkObject*> objects;
    std::vector<render::NodeRef> refs;
    for (std::size_t i = 0; i < items.size(); ++i) {
        AtkObject* o = nullptr;
        // The role has to match too, because a GObject's type is fixed when it is made: an object
        // created as a button could not gain the text interfaces if its node became a field.
        if (auto it = kept.find(items[i].node); it != kept.end() && it->second.second == items[i].role) {
            o = it->second.first;
            // Taking the entry out leaves in kept just the objects that nothing in the new model
            // claimed; the loop below retires those.
            kept.erase(it);
        } else {
            const Role r = items[i].role;
            // The type decides which interfaces the reader finds: text and action on fields,
            // neither on pictures and lists, action alone on buttons and check boxes.
            GType type = r == Role::TextField || r == Role::PasswordField ? shop_field_get_type()
                         : r == Role::Image || r == Role::List             ? shop_accessible_get_type()
                                                                             : shop_control_get_type();
            o = makeObject(type, 0);
        }
        self(o)->item = static_cast<int>(i);
        objects.push_back(o);
        refs.push_back(render::NodeRef::of(items[i].node));
    }
    for (auto& [node, held] : kept) {
        // Marked before the reference is dropped: a reader may still hold the object, and the flag
        // is what makes its later questions answer as defunct.
        self(held.first)->defunct = true;
        g_object_unref(held.first);
    }
    items_ = std::move(items);
    objects_ = std::move(objects);
    refs_ = std::move(refs);
    // Runs after the vectors are swapped in, since object() looks the parent up in objects_ and
    // the indices in items_ refer to the new model.
    for (std::size_t i = 0; i < objects_.size(); ++i) atk_object_set_parent(objects_[i], object(items_[i].parent));
}

// Compares the focused node with the one last announced and, if it moved, tells the old object it
// lost the focus before telling the new one it gained it. An unchanged scene and revision end it
// early, so most quiet turns cost two comparisons.
void AtkBridge::notifyFocus() {
    Scene* scene = app_.scene();
    if (scene == focusScene_ && (!scene || scene->revision() == focusRevision_)) return;
    focusScene_ = scene;
    focusRevision_ = scene ? scene->revision() : 0;
    // The keyboard's focus is asked first; a field being edited counts when the keyboard has none,
    // as after a tap into it.
    Node* now = scene ? router_.keyboardFocus(scene->root()) : nullptr;
    if (!now && scene)
        if (InputField* f = render::InputRouter::focusedField(scene->root())) now = &f->node();
    if (now == focusNode_) return;
    focusNode_ = now;
    // The extra reference keeps this object alive even if a refresh has dropped it from the model,
    // so the loss of focus can still be announced.
    if (focusObject_) {
        atk_object_notify_state_change(focusObject_, ATK_STATE_FOCUSED, FALSE);
        g_object_unref(focusObject_);
        focusObject_ = nullptr;
    }
    if (!now) return;
    // The model may be older than the focus change, so it is brought up to date before the node is
    // looked for in it.
    refresh();
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (items_[i].node == now) {
            focusObject_ = ATK_OBJECT(g_object_ref(objects_[i]));
            atk_object_notify_state_change(focusObject_, ATK_STATE_FOCUSED, TRUE);
            break;
        }
}

void AtkBridge::pump() {
    notifyFocus();
    // Bounded: a flood of messages must not hold the frames back.
    for (int i = 0; i < 64 && g_main_context_iteration(nullptr, FALSE); ++i) {
    }
}

// Runs the first half of a GLib iteration, prepare and query, to learn which descriptors the
// context waits on and for how long, and leaves the waiting to the app's loop. If another thread
// owns the context, nothing is added and the earlier wait stays.
void AtkBridge::descriptors(std::vector<WaitFd>& fds) {
    GMainContext* ctx = g_main_context_default();
    if (!g_main_context_acquire(ctx)) return;
    gint priority = 0;
    gint timeout = -1;
    g_main_context_prepare(ctx, &priority);
    pollFds_.resize(8);
    gint n = 0;
    // The query returns how many entries it needs, which can exceed the room given. The vector
    // then grows to that size and the query is repeated until everything fits.
    while ((n = g_main_context_query(ctx, priority, &timeout, pollFds_.data(), static_cast<gint>(pollFds_.size()))) >
           static_cast<gint>(pollFds_.size()))
        pollFds_.resize(static_cast<std::size_t>(n));
    pollFds_.resize(static_cast<std::size_t>(n));
    bool writes = false;
    for (const GPollFD& p : pollFds_) {
        if (p.events & G_IO_IN) fds.push_back({p.fd});
        writes = writes || (p.events & G_IO_OUT);
    }
    // The loop waits for reading only: a connection waiting to write is looked at soon.
    if (writes) timeout = timeout < 0 ? 10 : std::min(timeout, 10);
    // A negative timeout is GLib's way of saying wait without limit. With a write pending, -1 and
    // 50 both become 10 ms, while 3 stays 3.
    wait_ = timeout < 0 ? std::chrono::milliseconds(1 << 30) : std::chrono::milliseconds(timeout);
    // The context is left as g_main_context_iteration expects: the next pump checks and
    // dispatches what the wait brought.
    g_main_context_check(ctx, priority, pollFds_.data(), 0);
    g_main_context_release(ctx);
}

// Looks for the address in the environment first, then for the usual socket named "bus" in the
// user's runtime directory. The error code overload keeps an unreadable path from throwing; it
// counts as no bus.
bool sessionBusThere() {
    if (const char* a = std::getenv("DBUS_SESSION_BUS_ADDRESS"); a && *a) return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::error_code ec;
    return runtime && std::filesystem::exists(std::filesystem::path(runtime) / "bus", ec);
}

}  // namespace

std::unique_ptr<Bridge> startBridge(AppContext& app, render::InputRouter& router, const std::string& title) {
    // Just the exact value "1" turns the bridge off; "0", "true" or an empty value leave it on.
    if (const char* off = std::getenv("NO_AT_BRIDGE"); off && std::strcmp(off, "1") == 0) return nullptr;
    if (!sessionBusThere()) {
        spdlog::info("accessibility: no session bus, the screen reader bridge stays off");
        return nullptr;
    }
    auto bridge = std::make_unique<AtkBridge>(app, router, title);
    // Returning null here destroys the half-made bridge, and its destructor releases the root and
    // window that begin() had created.
    if (!bridge->begin()) {
        spdlog::warn("accessibility: the AT-SPI bridge did not start; the app goes on without it");
        return nullptr;
    }
    spdlog::info("accessibility: on the AT-SPI bus");
    return bridge;
}

}  // namespace platform::accessibility
