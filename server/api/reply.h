#pragma once
// The reply envelope {"status": text, "data": ...}. Every endpoint declares
// which shape its `data` has, and failures keep that shape so the client's
// parser never meets a list where it expects a record.
#include <nlohmann/json.hpp>

#include <string>

namespace shop::api {

using Json = nlohmann::ordered_json;

enum class Envelope { Text, Record, List };

namespace status {
inline constexpr const char* ok = "200";
inline constexpr const char* tooManyCodes = "400";  // "/sendsms" only
inline constexpr const char* badKey = "401";
inline constexpr const char* forbidden = "403";
inline constexpr const char* notFound = "404";      // also: "/sendsms" number already registered
inline constexpr const char* conflict = "409";
inline constexpr const char* tooLarge = "413";
inline constexpr const char* invalid = "422";
inline constexpr const char* tooManyCustomers = "429";  // this address named too many customer ids of late
inline constexpr const char* internal = "500";
inline constexpr const char* unknownNumber = "505";  // "/sendsms" only
}  // namespace status

struct Reply {
    std::string status;
    Json data;

    static Reply ok(Json data) { return {status::ok, std::move(data)}; }
    // A failure whose data is the empty value of the endpoint's envelope.
    static Reply fail(const char* code, Envelope e);
    std::string body() const;
};

Json emptyData(Envelope e);

// An object filled field by field, in order: what Json{{"key", value}, ...} makes, without
// the temporary two-element array an initializer list builds for every field. Keys must
// differ (they are not looked up).
class Fields {
public:
    explicit Fields(std::size_t count) : json_(Json::object()) { json_.get_ref<Json::object_t&>().reserve(count); }
    Fields& add(const char* key, Json value) {
        json_.get_ref<Json::object_t&>().emplace_back(key, std::move(value));
        return *this;
    }
    Json take() { return std::move(json_); }

private:
    Json json_;
};

}  // namespace shop::api
