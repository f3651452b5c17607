// `update`: the province and city pickers, rebuilt from the server at every opening.
#include "account/form_ui.h"
#include "account/update.h"
#include "core/server_request.h"
#include "platform/loop/app_context.h"
#include "platform/net/records/envelopes.h"
#include "platform/scene/node.h"
#include "platform/scene/scene.h"
#include "platform/scene/ui.h"
#include "platform/store/pref_store.h"

namespace shop {

using namespace account;

// Without a list, or when the template cannot be instantiated, the entry is skipped. An item whose
// template has no Button still appears, but picking it does nothing.
void update::addPickerItem(platform::Node* list, const std::string& name, std::function<void()> onPick) {
    if (!list) return;
    platform::Node* item = scene().instantiate(shopitemprefab, *list);
    if (!item) return;
    setText(textAt(item, "0"), name);
    if (auto* b = item->get<platform::Button>()) b->onClick.push_back(std::move(onPick));
}

// The old rows go before the request starts, so a failed request leaves an open, empty list.
void update::poststate() {
    setShown(stateobj, true);
    if (statecontianer) statecontianer->destroyChildren();
    startTask("stateclick", stateclick());
}

platform::Task update::stateclick() {
    FormFields none;
    ServerReply reply = co_await ServerRequest(*this, "/get_state", none);
    if (!reply.reachable) co_return;
    auto data = platform::PhotoData::CreateFromJSON(reply.body);
    if (!data) co_return;
    for (const platform::Data01& record : data->data) {
        // The name and id are copied into the handler because the parsed reply is gone by the time
        // a row is clicked.
        addPickerItem(statecontianer, record.name, [this, name = record.name, id = record.state_id] {
            setText(statetxt, name);
            setShown(stateobj, false);
            // A city belongs to its province, so a new province empties it, and the address form
            // then refuses to save until a city is picked.
            setText(citytxt, "");
            // cityclick asks for cities by this id, and the address save sends it.
            prefs().setString("stateid", id);
        });
    }
}

// Does nothing until a province is chosen, since the city request needs its id.
void update::postcity() {
    if (chars(statetxt) == 0) return;
    setShown(cityobj, true);
    if (citycontianer) citycontianer->destroyChildren();
    startTask("cityclick", cityclick());
}

platform::Task update::cityclick() {
    FormFields fields{{"state_id", prefs().getString("stateid")}};
    ServerReply reply = co_await ServerRequest(*this, "/get_cities", fields);
    if (!reply.reachable) co_return;
    auto data = platform::PhotoData::CreateFromJSON(reply.body);
    if (!data) co_return;
    for (const platform::Data01& record : data->data) {
        addPickerItem(citycontianer, record.name, [this, name = record.name, id = record.id] {
            setText(citytxt, name);
            setShown(cityobj, false);
            prefs().setString("cityid", id);
            // The city name is stored at the pick, whereas the province name waits for the address
            // save.
            prefs().setString("city_name", name);
        });
    }
}

}  // namespace shop
