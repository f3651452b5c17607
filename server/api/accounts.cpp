/*
 * Turns each customer request into one reply: codes by SMS, login, registration, password reset
 * and change, profile and address edits. A code starts in sendSms, which stores its digest;
 * checkCode consumes it for a login or a registration, and after a login the mark it leaves in
 * sms_codes is what passwordReset takes as proof. registerForm picks the flow by the fields a form
 * has, and accountUpdate splits one of those flows again. Password hashing runs in a slot shared
 * through Services, with no pooled connection held meanwhile. A refusal inside a transaction
 * returns without a commit, except where a failed code attempt has to be counted.
 */
#include "api/accounts.h"

#include "util/secrets.h"
#include "util/text.h"

#include <fcntl.h>
#include <spdlog/spdlog.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>

namespace shop::api {

namespace {

// Same unit as Call::now, since it is compared with a difference of two such times. The test is a
// strict greater-than, so a code of exactly this age still passes.
constexpr std::int64_t kCodeLifetime = 10 * 60;
// Five misses use a code up: the sixth try finds the count at 5 and gets NoCode, even with the
// right digits.
constexpr int kCodeMaxFailures = 5;
constexpr std::int64_t kCodeRateWindow = 10 * 60;
// Counted over a sliding window, not a fixed one: with three codes in the last kCodeRateWindow the
// fourth is refused until the oldest of them drops out.
constexpr int kCodesPerWindow = 3;
// A reset form carries no proof of its own: it must follow a login by code.
constexpr std::int64_t kResetWindow = 10 * 60;
// The change form of older clients carries only the new password; with the
// older protocol switched on it is taken shortly after a login.
constexpr std::int64_t kLegacyChangeWindow = 15 * 60;
// The change form proves the customer with the current password in this field,
// sent after the form's own fields.
constexpr const char* kCurrentPasswordField = "current_password";
// Counted in code points. The byte checks elsewhere use 4 * kMaxPassword = 512, because a UTF-8
// code point takes at most four bytes, so no password allowed here is cut off there.
constexpr std::size_t kMaxPassword = 128, kMinPassword = 5;
constexpr std::size_t kMaxName = 100, kMaxAddress = 500;

struct FieldLimits {
    const char* name;
    std::size_t maxCodePoints;
};

// Limits count code points rather than bytes, so a name in a script of two-byte letters gets the
// same 100 letters as one in Latin.
bool withinLimits(const Call& c, std::initializer_list<FieldLimits> limits) {
    for (const auto& l : limits)
        if (text::codePointCount(c.field(l.name)) > l.maxCodePoints) return false;
    return true;
}

// An empty string passes, which lets a customer leave the postal code or the telephone blank.
// Since digits take one byte each, maxLen in bytes is also the number of digits.
bool digitsOnly(std::string_view s, std::size_t maxLen) {
    if (s.size() > maxLen) return false;
    for (char ch : s)
        if (ch < '0' || ch > '9') return false;
    return true;
}

// Applied to passwords about to be stored, not to those being verified. Both bounds are inclusive:
// 5 and 128 code points pass, 4 and 129 do not.
bool validPassword(const std::string& p) {
    auto n = text::codePointCount(p);
    return n >= kMinPassword && n <= kMaxPassword;
}

// The LEFT JOIN keeps customers whose state is empty or unknown; they get an empty state_name
// instead of no record. state_id is held as text, hence the cast of the numeric id. An unknown
// customer gives an empty object.
Json profileRecord(db::Connection& conn, std::int64_t customerId) {
    auto q = conn.prepare(
        "SELECT c.id, c.phone, c.email, c.fname, c.lname, c.state_id, c.city_id, c.city_name, c.address, "
        "c.reg_id, c.tell, c.postal, COALESCE(s.name, '') FROM customers c "
        "LEFT JOIN states s ON CAST(s.id AS TEXT) = c.state_id WHERE c.id = ?");
    q.bind(1, customerId);
    if (!q.step()) return Json::object();
    // Columns are read by position, so a change to the SELECT list must be carried through here.
    // The state's name is column 12, at the end of the list, and city_name goes out under two
    // keys.
    return Json{{"user_ID", std::to_string(q.integer(0))},
                {"uacc_username", q.text(1)},
                {"uacc_email", q.text(2)},
                {"upro_fname", q.text(3)},
                {"upro_lname", q.text(4)},
                {"upro_state", q.text(5)},
                {"upro_city", q.text(6)},
                {"state_name", q.text(12)},
                {"city_name", q.text(7)},
                {"upro_citiy_Name", q.text(7)},
                {"upro_address", q.text(8)},
                {"upro_reg_id", q.text(9)},
                {"upro_tell", q.text(10)},
                {"code_posti", q.text(11)}};
}

// A snapshot of the row, used after its connection has gone back to the pool. The password changes
// therefore test passHash or lastLoginAt again inside their UPDATE. A lastLoginAt of 0 stands for
// NULL.
struct StoredCustomer {
    std::int64_t id = 0;
    std::string passHash;
    std::int64_t lastLoginAt = 0;
};

// Serves both as the lookup for login and reset and as the test whether a number is taken, so
// newAccount, sendSms and applyProfile agree on what counts as registered.
std::optional<StoredCustomer> customerByPhone(db::Connection& conn, const std::string& phone) {
    auto q = conn.prepare("SELECT id, pass_hash, COALESCE(last_login_at, 0) FROM customers WHERE phone = ?");
    q.bind(1, phone);
    if (!q.step()) return std::nullopt;
    return StoredCustomer{q.integer(0), q.text(1), q.integer(2)};
}

std::optional<StoredCustomer> customerById(db::Connection& conn, std::int64_t id) {
    auto q = conn.prepare("SELECT id, pass_hash, COALESCE(last_login_at, 0) FROM customers WHERE id = ?");
    q.bind(1, id);
    if (!q.step()) return std::nullopt;
    return StoredCustomer{q.integer(0), q.text(1), q.integer(2)};
}

// Holds one of the hashing slots of Services for its lifetime, so a hash that throws
// (out of memory in Argon2id) still gives its slot back.
class HashSlot {
public:
    explicit HashSlot(Services& s) : s_(s) { s_.hashSlots.acquire(); }
    ~HashSlot() { s_.hashSlots.release(); }
    // A copy would release the same slot a second time in its destructor and let more hashes run
    // at once than Services allows.
    HashSlot(const HashSlot&) = delete;
    HashSlot& operator=(const HashSlot&) = delete;

private:
    Services& s_;
};

// Argon2id under the concurrency bound of Services.
std::optional<std::string> hashBounded(Services& s, std::string_view password) {
    // The slot is held until the return value has been computed, then given back by the
    // destructor. An empty result means the hash failed, and callers answer with status::internal.
    HashSlot slot(s);
    return secrets::hashPassword(password);
}

// The stored hash comes first and the typed password second. Both are strings, so swapped
// arguments would still compile.
bool verifyBounded(Services& s, const std::string& hash, std::string_view password) {
    HashSlot slot(s);
    return secrets::verifyPassword(hash, password);
}

// Wrong is the outcome that adds to the failure count; NoCode leaves the row as it was. Callers
// refuse both in the same way, so the customer is not told which it was.
enum class CodeCheck { Match, Wrong, NoCode };

// Checks `code` against the pending code of `phone`; a match consumes it,
// a miss counts against the code. Call inside a transaction.
CodeCheck checkCode(Services& s, db::Connection& conn, const std::string& phone, const std::string& code,
                    std::int64_t now) {
    auto q = conn.prepare("SELECT code_hash, issued_at, failed_attempts FROM sms_codes WHERE phone = ?");
    q.bind(1, phone);
    // A NULL code_hash marks a code already used. The row itself outlives the code because its
    // verified_at is still needed by passwordReset.
    if (!q.step() || q.isNull(0)) return CodeCheck::NoCode;
    std::string stored = q.text(0);
    // The failure limit is tested before the digits are compared, so a used-up code cannot match
    // any more. Only a new code from sendSms sets the count back to 0.
    if (now - q.integer(1) > kCodeLifetime || q.integer(2) >= kCodeMaxFailures) return CodeCheck::NoCode;
    // The length must stay equal to the number of digits sendSms asks of randomDigits. The digest
    // is computed from the phone as well as the code, with the same key and arguments as when it
    // was stored.
    if (code.size() != 5 || !secrets::equalSecrets(stored, secrets::codeDigest(s.codeKey, phone, code))) {
        // This count lasts only if the caller commits, so callers must commit on a miss as well as
        // on a match.
        conn.prepare("UPDATE sms_codes SET failed_attempts = failed_attempts + 1 WHERE phone = ?").bind(1, phone).run();
        return CodeCheck::Wrong;
    }
    // Clearing the hash makes the code single use. The time written to verified_at opens the
    // kResetWindow in which passwordReset accepts this phone.
    conn.prepare("UPDATE sms_codes SET code_hash = NULL, verified_at = ? WHERE phone = ?").bind(1, now).bind(2, phone).run();
    return CodeCheck::Match;
}

// Appends one line of phone, blank and code to the outbox file. Failures are logged and not
// returned, so the caller's reply does not depend on them. Neither log line for an issued code
// contains the code itself.
void deliverToOutbox(Services& s, const std::string& phone, const std::string& code) {
    if (s.outboxPath.empty()) {
        spdlog::info("verification code issued for {} (no outbox configured)", phone);
        return;
    }
    std::lock_guard lock(s.outboxMutex);
    // Mode 0600 keeps the codes readable by the owner alone, and applies only when this call
    // creates the file. O_APPEND puts each write at the current end of the file, even if another
    // process has changed its length.
    int fd = ::open(s.outboxPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        spdlog::error("cannot open the SMS outbox: {}", std::strerror(errno));
        return;
    }
    // The line is built whole so that a single write carries phone, code and newline together, and
    // a reader does not meet a number without its code.
    std::string line = phone + " " + code + "\n";
    if (::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
        spdlog::error("cannot write the SMS outbox: {}", std::strerror(errno));
    ::close(fd);
    spdlog::info("verification code sent to {}", phone);
}

Reply newAccount(Services& s, const Call& c) {
    const auto& phone = c.field("phone");
    const auto& password = c.field("password");
    if (!text::isMobileNumber(phone) || !validPassword(password) ||
        !withinLimits(c, {{"email", kMaxName}, {"fname", kMaxName}, {"lname", kMaxName}, {"reg_id", 64},
                          {"address", kMaxAddress}, {"postal", 20}, {"state_ID", 10}, {"citys_ID", 10}}))
        return Reply::fail(status::invalid, Envelope::Record);
    // Done before a connection is taken: the slow hash would otherwise keep a pooled connection
    // and an open transaction waiting.
    auto hash = hashBounded(s, password);
    if (!hash) return Reply::fail(status::internal, Envelope::Record);

    auto conn = s.pool.acquire();
    db::Transaction tx(*conn);
    // Tested before the code, so a number that is already registered neither consumes the pending
    // code nor counts as a failed attempt.
    if (customerByPhone(*conn, phone)) return Reply::fail(status::conflict, Envelope::Record);
    if (checkCode(s, *conn, phone, c.field("token"), c.now) != CodeCheck::Match) {
        tx.commit();  // keep the failed-attempt count
        return Reply::fail(status::forbidden, Envelope::Record);
    }
    auto ins = conn->prepare(
        "INSERT INTO customers (phone, pass_hash, email, fname, lname, reg_id, address, postal, state_id, city_id, "
        "created_at) VALUES (?,?,?,?,?,?,?,?,?,?,?) RETURNING id");
    ins.bind(1, phone).bind(2, *hash).bind(3, text::trim(c.field("email"))).bind(4, text::trim(c.field("fname")));
    ins.bind(5, text::trim(c.field("lname"))).bind(6, c.field("reg_id")).bind(7, text::trim(c.field("address")));
    ins.bind(8, text::trim(c.field("postal"))).bind(9, text::trim(c.field("state_ID")));
    ins.bind(10, text::trim(c.field("citys_ID"))).bind(11, c.now);
    if (!ins.step()) return Reply::fail(status::internal, Envelope::Record);
    std::int64_t id = ins.integer(0);
    // The new id has been read; the statement is finished here so that no read is pending when the
    // delete and the commit follow.
    ins.run();
    // checkCode has just set verified_at on this row. Left in place, it would also count as proof
    // for a password reset, so registration removes the whole row.
    conn->prepare("DELETE FROM sms_codes WHERE phone = ?").bind(1, phone).run();
    tx.commit();
    spdlog::info("customer {} registered", id);
    return Reply::ok(profileRecord(*conn, id));
}

Reply passwordReset(Services& s, const Call& c) {
    const auto& phone = c.field("newphone");
    const auto& password = c.field("password");
    if (!text::isMobileNumber(phone) || !validPassword(password)) return Reply::fail(status::invalid, Envelope::Record);
    std::int64_t id = 0;
    {
        auto conn = s.pool.acquire();
        db::Transaction tx(*conn);
        auto customer = customerByPhone(*conn, phone);
        auto q = conn->prepare("SELECT COALESCE(verified_at, 0) FROM sms_codes WHERE phone = ?");
        q.bind(1, phone);
        // A missing row or a NULL verified_at means no proof. With a window of 600, a code
        // verified at 1000 allows a reset up to and including 1600. Asking for another code sets
        // verified_at to NULL and so ends an earlier proof.
        bool proven = q.step() && q.integer(0) > 0 && c.now - q.integer(0) <= kResetWindow;
        if (!customer || !proven) return Reply::fail(status::forbidden, Envelope::Record);
        // One reset per proof.
        conn->prepare("DELETE FROM sms_codes WHERE phone = ?").bind(1, phone).run();
        // Committing here spends the proof before the slow hash begins, and the end of the block
        // returns the connection. If the hash then fails the proof stays spent, and the customer
        // needs another login by code.
        tx.commit();
        id = customer->id;
    }
    auto hash = hashBounded(s, password);
    if (!hash) return Reply::fail(status::internal, Envelope::Record);
    auto conn = s.pool.acquire();
    // Addressed by id rather than phone, so the right customer is updated even if the number
    // changed while the hash ran.
    conn->prepare("UPDATE customers SET pass_hash = ? WHERE id = ?").bind(1, *hash).bind(2, id).run();
    spdlog::info("customer {} reset the password", id);
    return Reply::ok(profileRecord(*conn, id));
}

// Profile or address fields, applied after the password was checked.
Reply applyProfile(db::Connection& conn, const Call& c, std::int64_t id, bool addressForm) {
    // Checks both forms alike, before any write. The postal code and telephone must be digits on
    // the profile form too, although only the address form stores them.
    if (!withinLimits(c, {{"email", kMaxName}, {"fname", kMaxName}, {"lname", kMaxName}, {"reg_id", 64},
                          {"address", kMaxAddress}, {"cityn", kMaxName}}) ||
        !digitsOnly(c.field("postal"), 20) || !digitsOnly(c.field("tell"), 20))
        return Reply::fail(status::invalid, addressForm ? Envelope::Record : Envelope::List);
    Envelope env = addressForm ? Envelope::Record : Envelope::List;
    db::Transaction tx(conn);
    std::string phone(text::trim(c.field("newphone")));
    // The profile form sends the number as the customer left it, and the app takes that
    // as the login name once the save succeeds: an empty one is refused, not kept.
    if (phone.empty() && !addressForm) return Reply::fail(status::invalid, env);
    // Reached with an empty number only from the address form, where it means that the stored
    // number stays.
    if (!phone.empty()) {
        if (!text::isMobileNumber(phone)) return Reply::fail(status::invalid, env);
        auto other = customerByPhone(conn, phone);
        // The customer's own row does not count as a conflict, so a form that sends back an
        // unchanged number goes through.
        if (other && other->id != id) return Reply::fail(status::conflict, env);
        conn.prepare("UPDATE customers SET phone = ? WHERE id = ?").bind(1, phone).bind(2, id).run();
    }
    auto upd = conn.prepare("UPDATE customers SET email = ?, fname = ?, lname = ? WHERE id = ?");
    upd.bind(1, text::trim(c.field("email"))).bind(2, text::trim(c.field("fname")));
    upd.bind(3, text::trim(c.field("lname"))).bind(4, id).run();
    if (addressForm) {
        std::string stateId(text::trim(c.field("state_ID_fk")));
        // Compared as text, so the form must send the id exactly as it prints: "7" finds state 7,
        // while "07" finds nothing.
        auto st = conn.prepare("SELECT id FROM states WHERE CAST(id AS TEXT) = ?");
        st.bind(1, stateId);
        // Returning without a commit also drops the phone, email and name updates made above: the
        // form is saved whole or not at all.
        if (!st.step()) return Reply::fail(status::invalid, env);
        std::string cityName(text::trim(c.field("cityn")));
        auto city = conn.prepare("SELECT id FROM cities WHERE state_id = ? AND name = ?");
        city.bind(1, st.integer(0)).bind(2, cityName);
        // An unknown city is not refused: its id is stored empty and the name is kept as the
        // customer typed it.
        std::string cityId = city.step() ? std::to_string(city.integer(0)) : "";
        auto addr = conn.prepare(
            "UPDATE customers SET state_id = ?, city_id = ?, city_name = ?, address = ?, postal = ?, tell = ? "
            "WHERE id = ?");
        addr.bind(1, stateId).bind(2, cityId).bind(3, cityName).bind(4, text::trim(c.field("address")));
        addr.bind(5, c.field("postal")).bind(6, c.field("tell")).bind(7, id).run();
    }
    tx.commit();
    Json rec = profileRecord(conn, id);
    // The List envelope carries an array, so the single record is wrapped for the profile form. It
    // was read after the commit and shows the values as stored, trimmed.
    return Reply::ok(addressForm ? rec : Json::array({rec}));
}

// Stores `fresh` as the customer's password if the UPDATE's own condition, on
// ?3 as `bindCondition` binds it, still holds: a proof checked on a stale row is void.
Reply storeNewPassword(Services& s, const StoredCustomer& customer, const std::string& fresh, const char* updateSql,
                       const std::function<void(db::Statement&)>& bindCondition) {
    if (!validPassword(fresh)) return Reply::fail(status::invalid, Envelope::List);
    auto hash = hashBounded(s, fresh);
    if (!hash) return Reply::fail(status::internal, Envelope::List);
    auto conn = s.pool.acquire();
    auto update = conn->prepare(updateSql);
    // Parameters 1 and 2 are bound here and 3 by bindCondition, so updateSql must number its
    // placeholders ?1, ?2 and ?3 in these roles.
    update.bind(1, *hash).bind(2, customer.id);
    bindCondition(update);
    update.run();
    // No changed row means the condition no longer held. If two requests both verified the old
    // hash, the first replaces it; the second then looks for a pass_hash that is gone, changes
    // nothing and is refused.
    if (conn->changes() != 1) return Reply::fail(status::forbidden, Envelope::List);
    spdlog::info("customer {} changed the password", customer.id);
    return Reply::ok(Json::array({profileRecord(*conn, customer.id)}));
}

// The password change with the current password as its proof.
Reply changePassword(Services& s, const Call& c, const StoredCustomer& customer) {
    const auto& current = c.field(kCurrentPasswordField);
    // The length test comes first and short-circuits, so an oversized value never takes a hashing
    // slot.
    if (current.size() > 4 * kMaxPassword || !verifyBounded(s, customer.passHash, current))
        return Reply::fail(status::forbidden, Envelope::List);
    return storeNewPassword(s, customer, c.field("password"), "UPDATE customers SET pass_hash = ?1 WHERE id = ?2 AND pass_hash = ?3",
                            [&](db::Statement& q) { q.bind(3, customer.passHash); });
}

// The older change form: the new password alone, shortly after a login, once per login.
Reply legacyPasswordChange(Services& s, const Call& c, const StoredCustomer& customer) {
    // With a window of 900, a login at 1000 allows the change up to and including 1900. A
    // successful change sets last_login_at to NULL, which reads back as 0 and fails the first test
    // until the next login.
    bool fresh = customer.lastLoginAt > 0 && c.now - customer.lastLoginAt <= kLegacyChangeWindow;
    if (!fresh) return Reply::fail(status::forbidden, Envelope::List);
    return storeNewPassword(s, customer, c.field("password"),
                            "UPDATE customers SET pass_hash = ?1, last_login_at = NULL WHERE id = ?2 AND last_login_at = ?3",
                            [&](db::Statement& q) { q.bind(3, customer.lastLoginAt); });
}

Reply accountUpdate(Services& s, const Call& c) {
    bool addressForm = c.form.has("state_ID_fk");
    Envelope env = addressForm ? Envelope::Record : Envelope::List;
    // Filled inside the block and used after it, so the connection is back in the pool before any
    // password is verified.
    std::optional<StoredCustomer> customer;
    {
        auto conn = s.pool.acquire();
        if (auto id = findCustomer(*conn, c.field("user_id"))) customer = customerById(*conn, *id);
    }
    const auto& password = c.field("password");
    if (!customer || password.size() > 4 * kMaxPassword) return Reply::fail(status::forbidden, env);
    // With this field present, "password" holds the new password; without it, "password" is first
    // tried as the stored one. An address form does not take this branch even if it has the field.
    if (!addressForm && c.form.has(kCurrentPasswordField)) return changePassword(s, c, *customer);
    // Profile and address forms carry the stored password; they never change it.
    if (verifyBounded(s, customer->passHash, password)) {
        auto conn = s.pool.acquire();
        return applyProfile(*conn, c, customer->id, addressForm);
    }
    // Reached only when "password" did not match the stored hash. With the older protocol on, it
    // is then taken as the new password.
    if (!addressForm && s.legacyPasswordChange) return legacyPasswordChange(s, c, *customer);
    return Reply::fail(status::forbidden, env);
}

}  // namespace

// Trims and parses the id, then confirms that the row exists, so a returned id belonged to a
// customer at that moment. Malformed and unknown ids look the same to the caller.
std::optional<std::int64_t> findCustomer(db::Connection& conn, const std::string& userId) {
    auto id = text::parseCount(text::trim(userId));
    if (!id) return std::nullopt;
    auto q = conn.prepare("SELECT id FROM customers WHERE id = ?");
    q.bind(1, *id);
    if (!q.step()) return std::nullopt;
    return *id;
}

std::optional<std::int64_t> provenCustomer(Services& s, const Call& c) {
    const auto& password = c.field("password");
    // Empty and oversized passwords are turned away before the database or a hashing slot is used.
    if (password.empty() || password.size() > 4 * kMaxPassword) return std::nullopt;
    std::optional<StoredCustomer> customer;
    {
        auto conn = s.pool.acquire();
        if (auto id = findCustomer(*conn, c.field("user_id"))) customer = customerById(*conn, *id);
    }  // the connection goes back to the pool before the slow hash
    if (!customer || !verifyBounded(s, customer->passHash, password)) return std::nullopt;
    return customer->id;
}

Reply sendSms(Services& s, const Call& c) {
    const auto& phone = c.field("phone");
    const auto& type = c.field("type");
    if (type != "0" && type != "1") return Reply::fail(status::invalid, Envelope::Text);
    // Not "400": the app reads that as too many codes asked for and tells the customer to
    // wait. No customer can have such a number, and nobody can register it.
    if (!text::isMobileNumber(phone))
        return Reply::fail(type == "1" ? status::unknownNumber : status::invalid, Envelope::Text);
    // Drawn before the transaction, but it counts for nothing until its digest is stored below; a
    // refusal simply discards it.
    std::string code = secrets::randomDigits(5);
    {
        auto conn = s.pool.acquire();
        db::Transaction tx(*conn);
        bool registered = customerByPhone(*conn, phone).has_value();
        // Type "0" wants a number that is not registered yet, type "1" one that is. Both refusals
        // come before the inserts below, so they use up none of the allowance.
        if (type == "0" && registered) return Reply::fail(status::notFound, Envelope::Text);
        if (type == "1" && !registered) return Reply::fail(status::unknownNumber, Envelope::Text);
        const std::int64_t since = c.now - kCodeRateWindow;
        // Housekeeping only: the counts below filter by the same time themselves, so they stay
        // right even when a refusal rolls this delete back.
        conn->prepare("DELETE FROM sms_sent WHERE sent_at < ?").bind(1, since).run();
        conn->prepare("DELETE FROM sms_requests WHERE sent_at < ?").bind(1, since).run();
        auto perNumber = conn->prepare("SELECT COUNT(*) FROM sms_sent WHERE phone = ? AND sent_at >= ?");
        perNumber.bind(1, phone).bind(2, since);
        perNumber.step();
        if (perNumber.integer(0) >= kCodesPerWindow) return Reply::fail(status::tooManyCodes, Envelope::Text);
        // One client asking codes for many numbers is bounded too.
        auto perClient = conn->prepare("SELECT COUNT(*) FROM sms_requests WHERE client = ? AND sent_at >= ?");
        perClient.bind(1, c.client).bind(2, since);
        perClient.step();
        if (perClient.integer(0) >= s.codesPerAddress) {
            spdlog::warn("verification codes refused to {}: too many asked", c.client);
            return Reply::fail(status::tooManyCodes, Envelope::Text);
        }
        conn->prepare("INSERT INTO sms_sent (phone, sent_at) VALUES (?, ?)").bind(1, phone).bind(2, c.now).run();
        conn->prepare("INSERT INTO sms_requests (client, sent_at) VALUES (?, ?)").bind(1, c.client).bind(2, c.now).run();
        // Each phone has one row, so a new code replaces the pending one, clears its failures and
        // voids an earlier proof for a reset.
        auto up = conn->prepare(
            "INSERT INTO sms_codes (phone, code_hash, issued_at, failed_attempts, verified_at) VALUES (?, ?, ?, 0, NULL) "
            "ON CONFLICT (phone) DO UPDATE SET code_hash = excluded.code_hash, issued_at = excluded.issued_at, "
            "failed_attempts = 0, verified_at = NULL");
        up.bind(1, phone).bindBlob(2, secrets::codeDigest(s.codeKey, phone, code)).bind(3, c.now).run();
        // Committed before delivery, so a code that reaches the phone can already be checked, and
        // the file write does not keep the transaction open.
        tx.commit();
    }
    deliverToOutbox(s, phone, code);
    // Only the phone learns the code: the shop checks what the customer types.
    // Older clients compare the typed code with this reply themselves.
    return Reply::ok(s.codeInReply ? code : "");
}

Reply login(Services& s, const Call& c) {
    const auto& phone = c.field("phone");
    const auto& password = c.field("password");
    const auto& token = c.field("token");
    if (!text::isMobileNumber(phone)) return Reply::fail(status::forbidden, Envelope::Record);
    std::optional<StoredCustomer> customer;
    // The code counts only when no password was sent; a form with both is judged by its password
    // alone.
    if (password.empty() && !token.empty()) {
        auto conn = s.pool.acquire();
        db::Transaction tx(*conn);
        customer = customerByPhone(*conn, phone);
        CodeCheck r = customer ? checkCode(s, *conn, phone, token, c.now) : CodeCheck::NoCode;
        // Commits on every outcome: a match must stay consumed and a miss must stay counted, even
        // though the miss is refused on the next line.
        tx.commit();
        if (r != CodeCheck::Match) return Reply::fail(status::forbidden, Envelope::Record);
    } else {
        {
            auto conn = s.pool.acquire();
            customer = customerByPhone(*conn, phone);
        }
        if (!customer || password.size() > 4 * kMaxPassword || !verifyBounded(s, customer->passHash, password))
            return Reply::fail(status::forbidden, Envelope::Record);
    }
    // Both ways of logging in end here. The time stored starts the window in which
    // legacyPasswordChange accepts a new password.
    auto conn = s.pool.acquire();
    conn->prepare("UPDATE customers SET last_login_at = ? WHERE id = ?").bind(1, c.now).bind(2, customer->id).run();
    return Reply::ok(profileRecord(*conn, customer->id));
}

Reply registerForm(Services& s, const Call& c) {
    // The order matters because the forms share fields. A profile form has "newphone" as well as
    // "user_id", and would be taken for a password reset if that test came first.
    if (c.form.has("user_id")) return accountUpdate(s, c);
    if (c.form.has("token") || c.form.has("phone")) return newAccount(s, c);
    if (c.form.has("newphone")) return passwordReset(s, c);
    return Reply::fail(status::invalid, Envelope::Record);
}

}  // namespace shop::api
