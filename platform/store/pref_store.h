#pragma once
// The app's persistent key-value store: texts and 32-bit integers, one kind per key.
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

class PrefStore {
public:
    virtual ~PrefStore() = default;
    // A key never written, or holding the other kind, reads as "" / 0.
    virtual std::string getString(std::string_view key) = 0;
    virtual void setString(std::string_view key, std::string_view value) = 0;
    virtual std::int32_t getInt(std::string_view key) = 0;
    virtual void setInt(std::string_view key, std::int32_t value) = 0;
    // Makes every write so far durable; the frame loop calls it at the end of each frame.
    virtual void flush() = 0;
};

// Secrets kept encrypted at rest, behind text reads and writes.
class CredentialStore {
public:
    virtual ~CredentialStore() = default;
    virtual std::string get(std::string_view key) = 0;
    virtual void set(std::string_view key, std::string_view value) = 0;
};

}  // namespace platform
