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
    Json j = {{"status", status}, {"data", data}};
    // Stored texts are validated UTF-8; replace rather than throw if one is not.
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace shop::api
