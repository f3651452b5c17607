#include "api/reply.h"

namespace shop::api {

Json emptyData(Envelope e) {
    switch (e) {
        case Envelope::Text: return "";
        case Envelope::Record: return Json::object();
        case Envelope::List: return Json::array();
    }
    return "";
}

Reply Reply::fail(const char* code, Envelope e) { return {code, emptyData(e)}; }

std::string Reply::body() const {
    // As the envelope object {"status", "data"} would dump, without first copying `data` into one.
    // Stored texts are validated UTF-8; replace rather than throw if one is not.
    auto dump = [](const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); };
    return "{\"status\":" + dump(Json(status)) + ",\"data\":" + dump(data) + "}";
}

}  // namespace shop::api
