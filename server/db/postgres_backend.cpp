// The PostgreSQL backend over libpq. Statements are prepared once per
// connection and run with their values as parameters; results come as text
// and read back like SQLite's (bytea decoded, truth values as 1 and 0).
#include "db/backends.h"

#include <libpq-fe.h>

#include <algorithm>
#include <charconv>
#include <optional>
#include <unordered_map>

namespace shop::db {

namespace {

// libpq reports a column's type by such a number in PQftype(); integer() and text() choose their
// decoding by comparing with these two.
constexpr Oid kByteaType = 17;
constexpr Oid kBoolType = 16;
// Every write transaction on the database, from any shop process, takes this
// lock first: writers take turns as on SQLite, so a read followed by a write
// inside a transaction never interleaves with another writer.
constexpr const char* kTakeWriterLock = "SELECT pg_advisory_xact_lock(7310080112)";

// libpq's messages end in a newline and can run on with detail and hint lines; a DbError carries
// the first line alone.
std::string firstLine(std::string s) {
    if (auto nl = s.find('\n'); nl != std::string::npos) s.resize(nl);
    return s;
}

// A character that is no hex digit counts as 0, so decodeBytea() gets a number for each character
// and has no error path.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}

// bytea in its text form: "\x" and two hex digits a byte.
std::string decodeBytea(const char* v, int n) {
    // A value without the prefix is handed back byte for byte.
    if (n < 2 || v[0] != '\\' || v[1] != 'x') return std::string(v, static_cast<std::size_t>(n));
    std::string out;
    out.reserve(static_cast<std::size_t>(n - 2) / 2);
    // For the six characters \x4a6f the pairs start at 2 and 4: 4 * 16 + 10 = 74 is 'J' and 6 * 16
    // + 15 = 111 is 'o'. The test on i + 1 keeps the second read inside the value.
    for (int i = 2; i + 1 < n; i += 2) out += static_cast<char>(hexDigit(v[i]) * 16 + hexDigit(v[i + 1]));
    return out;
}

class PgConnection;

// Collects its values locally and contacts the server in the first step(). It owns the result but
// merely refers to the connection, which has to outlive it. Column readers need a preceding step()
// that returned true, since they read at row_.
class PgStatement final : public StatementImpl {
public:
    PgStatement(PgConnection& c, std::string name, int params)
        : conn_(c), name_(std::move(name)), values_(static_cast<std::size_t>(params)),
          binary_(static_cast<std::size_t>(params), 0) {}
    ~PgStatement() override { PQclear(result_); }

    // Numbers travel as decimal text. The statement was prepared without parameter types, so the
    // server derives each type from where the parameter stands.
    void bindInteger(int index, std::int64_t v) override { set(index, std::to_string(v), false); }
    void bindText(int index, std::string_view v) override { set(index, std::string(v), false); }
    // Marked binary, so the raw bytes go over with their length and need no escaping.
    void bindBlob(int index, std::string_view bytes) override { set(index, std::string(bytes), true); }
    void bindNull(int index) override {
        slot(index);
        // An empty optional becomes a null pointer in run(), which libpq sends as SQL NULL
        // whatever the format flag says. Parameters that were never bound start out the same way.
        values_[static_cast<std::size_t>(index - 1)].reset();
    }
    bool step() override;
    std::int64_t integer(int column) const override {
        if (isNull(column)) return 0;
        const char* v = PQgetvalue(result_, row_, column);
        if (PQftype(result_, column) == kBoolType) return v[0] == 't' ? 1 : 0;
        // Stays 0 when the text does not start with a number; parsing stops at the first character
        // that does not fit, so "12.5" reads as 12.
        std::int64_t out = 0;
        std::from_chars(v, v + PQgetlength(result_, row_, column), out);
        return out;
    }
    std::string text(int column) const override {
        if (isNull(column)) return {};
        const char* v = PQgetvalue(result_, row_, column);
        int n = PQgetlength(result_, row_, column);
        if (PQftype(result_, column) == kByteaType) return decodeBytea(v, n);
        return std::string(v, static_cast<std::size_t>(n));
    }
    bool isNull(int column) const override { return PQgetisnull(result_, row_, column) != 0; }

private:
    void slot(int index) {
        // Parameters count from 1, the vectors from 0; this test has to come before any index - 1.
        if (index < 1 || static_cast<std::size_t>(index) > values_.size())
            throw DbError("bind: no parameter " + std::to_string(index));
    }
    void set(int index, std::string v, bool binary) {
        slot(index);
        values_[static_cast<std::size_t>(index - 1)] = std::move(v);
        binary_[static_cast<std::size_t>(index - 1)] = binary ? 1 : 0;
    }

    PgConnection& conn_;
    std::string name_;
    std::vector<std::optional<std::string>> values_;
    std::vector<int> binary_;
    PGresult* result_ = nullptr;
    // row_ stands before the first row until step() moves it.
    int row_ = -1, rows_ = 0;
};

class PgConnection final : public Connection {
public:
    explicit PgConnection(const std::string& address) {
        conn_ = PQconnectdb(address.c_str());
        if (PQstatus(conn_) != CONNECTION_OK) {
            // The message belongs to the connection object, so it is copied before PQfinish().
            // libpq hands out an object even for a failed connection, and the destructor does not
            // run when a constructor throws, hence the explicit release.
            std::string msg = firstLine(PQerrorMessage(conn_));
            PQfinish(conn_);
            throw DbError("connect: " + msg);
        }
        // Notices ("already exists, skipping") are not errors; keep them out of stderr.
        PQsetNoticeProcessor(conn_, [](void*, const char*) {}, nullptr);
        exec("SET client_encoding = 'UTF8'");
    }
    ~PgConnection() override { PQfinish(conn_); }

    Backend backend() const override { return Backend::Postgres; }

    Statement prepare(std::string_view sql) override {
        // The key is the SQL as the caller wrote it, before renumbering. An entry is added only
        // once the server has accepted the statement, so a failed one is prepared afresh next
        // time. Names follow the map's size: s1, s2 and so on.
        auto it = prepared_.find(std::string(sql));
        if (it == prepared_.end()) {
            int count = 0;
            std::string text = numberedPlaceholders(sql, count);
            std::string name = "s" + std::to_string(prepared_.size() + 1);
            PGresult* r = PQprepare(conn_, name.c_str(), text.c_str(), count, nullptr);
            check(r, "prepare");
            PQclear(r);
            it = prepared_.emplace(std::string(sql), Prepared{name, count}).first;
        }
        return Statement(std::make_unique<PgStatement>(*this, it->second.name, it->second.params));
    }

    void exec(std::string_view sql) override {
        // PQexec accepts several statements in one string, which begin() and the schema script
        // rely on; PQprepare takes just one.
        PGresult* r = PQexec(conn_, std::string(sql).c_str());
        check(r, "exec");
        PQclear(r);
    }

    int changes() const override { return changes_; }
    // One round trip opens the transaction and waits for the lock. The lock belongs to the
    // transaction, so COMMIT or ROLLBACK releases it without a further call.
    void begin() override { exec(std::string("BEGIN; ") + kTakeWriterLock); }
    void commit() override { exec("COMMIT"); }
    void rollback() override { exec("ROLLBACK"); }

    // Returns a result the caller must clear. The pointer arrays refer into `values`, which is
    // enough because the call blocks until the server has answered.
    PGresult* run(const std::string& name, const std::vector<std::optional<std::string>>& values,
                  const std::vector<int>& binary) {
        std::vector<const char*> ptrs(values.size());
        std::vector<int> lengths(values.size());
        for (std::size_t i = 0; i < values.size(); ++i) {
            ptrs[i] = values[i] ? values[i]->c_str() : nullptr;
            // libpq uses the length for binary values; text values are read up to their
            // terminating zero.
            lengths[i] = values[i] ? static_cast<int>(values[i]->size()) : 0;
        }
        PGresult* r = PQexecPrepared(conn_, name.c_str(), static_cast<int>(values.size()), ptrs.data(), lengths.data(),
                                     binary.data(), 0);
        check(r, "step");
        std::string_view command = PQcmdStatus(r);
        // As SQLite counts them: rows changed by the last INSERT, UPDATE or DELETE.
        if (command.starts_with("INSERT") || command.starts_with("UPDATE") || command.starts_with("DELETE")) {
            const char* n = PQcmdTuples(r);
            // Cleared first because from_chars leaves its target alone when it finds no digits. An
            // INSERT of three rows yields "3" here, while a SELECT never gets this far and keeps
            // the earlier count.
            changes_ = 0;
            std::from_chars(n, n + std::char_traits<char>::length(n), changes_);
        }
        return r;
    }

private:
    struct Prepared {
        std::string name;
        int params;
    };

    // On success the result stays with the caller; on failure it is cleared here and a DbError
    // thrown, so callers need no cleanup of their own. A null result, as when memory runs out,
    // takes its message from the connection.
    void check(PGresult* r, const char* what) {
        auto st = PQresultStatus(r);
        if (r && (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK)) return;
        std::string msg = firstLine(r ? PQresultErrorMessage(r) : PQerrorMessage(conn_));
        PQclear(r);
        // A dropped connection is opened again for the next statement; prepared statements went with it.
        if (PQstatus(conn_) == CONNECTION_BAD) {
            // The failed statement is not repeated, since a transaction it belonged to ended with
            // the old connection. Clearing the map makes prepare() register statements again under
            // names starting from s1.
            PQreset(conn_);
            prepared_.clear();
        }
        throw DbError(std::string(what) + ": " + msg);
    }

    PGconn* conn_ = nullptr;
    std::unordered_map<std::string, Prepared> prepared_;
    int changes_ = 0;
};

// The first call runs the statement and fetches the whole result; later calls just move on. With
// two rows row_ goes from -1 to 0, 1 and 2, giving true, true, false. A plain INSERT has no rows
// and returns false at once. Values bound after the first call have no effect.
bool PgStatement::step() {
    if (!result_) {
        result_ = conn_.run(name_, values_, binary_);
        rows_ = PQntuples(result_);
    }
    return ++row_ < rows_;
}

}  // namespace

// Turns "?" and "?n" into PostgreSQL's "$n" and leaves quoted text alone. `count` ends as the
// highest number used, not the number of marks: "a = ? AND b = ?2 AND c = ?" becomes $1, $2, $3
// with count 3, while "?1" used twice gives count 1.
std::string numberedPlaceholders(std::string_view sql, int& count) {
    std::string out;
    out.reserve(sql.size() + 16);
    count = 0;
    bool quoted = false;
    for (std::size_t i = 0; i < sql.size(); ++i) {
        char c = sql[i];
        if (c == '\'') quoted = !quoted;  // a doubled quote inside a text toggles twice
        if (quoted || c != '?') {
            out += c;
            continue;
        }
        std::size_t j = i + 1;
        int n = 0;
        while (j < sql.size() && sql[j] >= '0' && sql[j] <= '9') n = n * 10 + (sql[j++] - '0');
        // A bare mark takes the number after the highest so far, which is SQLite's own rule, so
        // bind indexes mean the same on both backends.
        if (j == i + 1) n = count + 1;
        count = std::max(count, n);
        out += '$';
        out += std::to_string(n);
        // Leaves i on the last digit, and the loop's ++i steps past it.
        i = j - 1;
    }
    return out;
}

std::unique_ptr<Connection> openPostgres(const std::string& address) { return std::make_unique<PgConnection>(address); }

}  // namespace shop::db
