/*
 * Builds /get_cart replies as JSON text and plays them to the cart panel through the test
 * transport. openCart and countBadge first make the app send its request; answer then replies to
 * the newest one still waiting and runs frames so that the scene can take it in. That order
 * matters, since a reply needs the id of a request already sent. The list and the badge share one
 * path, so when both are waiting the later one gets the reply.
 */
#pragma once
// The main scene with the cart panel driven against a scripted shop.
#include <string>
#include <vector>

#include "cart/click.h"
#include "cart/tab_icons.h"
#include "platform/scene/ui.h"
#include "tests/cart/main_scene.h"

namespace cart_testing {

// A cart record as the shop sends it.
inline std::string cartRecord(const std::string& id, const std::string& basket, const std::string& price,
                              const std::string& count, const std::string& img = "", const std::string& isBig = "0") {
    // Values are spliced in unescaped, so a quote or backslash in an argument would break the
    // JSON. Numbers travel as strings too.
    return R"({"id":")" + id + R"(","basket_id":")" + basket + R"(","name":"کیت )" + id + R"(","price":")" + price +
           R"(","count":")" + count + R"(","img":")" + img + R"(","is_big":")" + isBig + R"("})";
}

inline std::string cartReply(const std::vector<std::string>& records) {
    std::string out = R"({"status":"200","data":[)";
    for (std::size_t i = 0; i < records.size(); ++i) out += (i ? "," : "") + records[i];
    return out + "]}";
}

inline constexpr const char* kEmptyCart = R"({"status":"404","data":[]})";

struct CartPanel : MainScene {
    shop::CartFields& cart() { return c->cart; }
    Node* row(std::size_t k) { return cart().bagcontianer->child(k); }
    Node* item(std::size_t k) { return cart().finalconfirmcontianer->child(k); }
    std::string text(Node* n) { return n && n->get<platform::Text>() ? n->get<platform::Text>()->text : "<none>"; }
    void press(Node* n) {
        auto* b = n ? n->get<platform::Button>() : nullptr;
        ASSERT_NE(b, nullptr) << (n ? n->path() : "no node") << " is not a button";
        b->tap();
    }
    std::string badge() { return text(c->countbagint->child(0)); }
    std::string subtotal() { return text(cart().sumobj->child(0)); }

    // The newest request to `path` that is still waiting.
    testing_support::RecordedRequest pendingTo(const std::string& path) {
        auto sent = f.transport.requestsTo(path);
        // Walks from the newest request back and skips those already answered.
        for (auto it = sent.rbegin(); it != sent.rend(); ++it)
            for (auto id : f.transport.pending())
                if (id == it->id) return *it;
        ADD_FAILURE() << "no pending request to " << path;
        return {};
    }
    void answer(const std::string& path, const std::string& body) {
        f.transport.reply(pendingTo(path).id, 200, body);
        f.frames();
    }
    // Opens the panel and answers its list request.
    void openCart(const std::string& body) {
        // bagclick is a toggle: on an open panel it would close it and leave no list request to
        // answer.
        ASSERT_TRUE(shop::tabIsGrey(c->bagimage));
        c->bagclick();
        answer("/get_cart", body);
    }
    // Badge count from the shop.
    void countBadge(const std::string& body) {
        c->countbagvoid();
        answer("/get_cart", body);
    }
};

}  // namespace cart_testing
