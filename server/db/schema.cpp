/*
 * Brings a database of either backend up to the newest table layout. migrate() opens one write
 * transaction, reads the stored version, runs the steps above that number in list order, stores
 * the new number and commits. The steps are written once for SQLite and rewritten as text for
 * PostgreSQL just before they run. The version number is what decides which steps run, so it is
 * stored in the same transaction as their changes.
 */
#include "db/schema.h"

#include <string>
#include <string_view>

namespace shop::db {

namespace {

// The steps from an empty database to the current schema, in SQLite's dialect
// (forPostgres() maps the types). Each runs once per database, in order; the number of
// the last one applied is the database's schema version. Steps 1-3 use "IF NOT EXISTS"
// because databases made before versions were kept already hold some of what they make.
constexpr const char* kShopTables = R"SQL(
CREATE TABLE IF NOT EXISTS states (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL UNIQUE,
  postage INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS cities (
  id INTEGER PRIMARY KEY,
  state_id INTEGER NOT NULL REFERENCES states(id),
  name TEXT NOT NULL,
  UNIQUE (state_id, name)
);
CREATE TABLE IF NOT EXISTS customers (
  id INTEGER PRIMARY KEY,
  phone TEXT NOT NULL UNIQUE,
  pass_hash TEXT NOT NULL,
  email TEXT NOT NULL DEFAULT '',
  fname TEXT NOT NULL DEFAULT '',
  lname TEXT NOT NULL DEFAULT '',
  reg_id TEXT NOT NULL DEFAULT '',
  state_id TEXT NOT NULL DEFAULT '',
  city_id TEXT NOT NULL DEFAULT '',
  city_name TEXT NOT NULL DEFAULT '',
  address TEXT NOT NULL DEFAULT '',
  postal TEXT NOT NULL DEFAULT '',
  tell TEXT NOT NULL DEFAULT '',
  last_login_at INTEGER,
  created_at INTEGER NOT NULL
);
-- One pending code per number; only its keyed hash is kept.
CREATE TABLE IF NOT EXISTS sms_codes (
  phone TEXT PRIMARY KEY,
  code_hash BLOB,
  issued_at INTEGER NOT NULL,
  failed_attempts INTEGER NOT NULL DEFAULT 0,
  verified_at INTEGER
);
CREATE TABLE IF NOT EXISTS sms_sent (
  phone TEXT NOT NULL,
  sent_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS sms_sent_phone ON sms_sent (phone, sent_at);
CREATE TABLE IF NOT EXISTS categories (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS products (
  id INTEGER PRIMARY KEY,
  category_id INTEGER NOT NULL REFERENCES categories(id),
  name TEXT NOT NULL,
  search_name TEXT NOT NULL,
  price INTEGER NOT NULL,
  code TEXT NOT NULL DEFAULT '',
  pieces TEXT NOT NULL DEFAULT '',
  dimensions TEXT NOT NULL DEFAULT '',
  difficulty TEXT NOT NULL DEFAULT '',
  material TEXT NOT NULL DEFAULT '',
  kind TEXT NOT NULL DEFAULT '',
  city TEXT NOT NULL DEFAULT '',
  age TEXT NOT NULL DEFAULT '',
  is_big INTEGER NOT NULL DEFAULT 0,
  weight INTEGER NOT NULL DEFAULT 0,
  popularity INTEGER NOT NULL DEFAULT 0,
  sold INTEGER NOT NULL DEFAULT 0,
  has_ar INTEGER NOT NULL DEFAULT 0,
  gallery_count INTEGER NOT NULL DEFAULT 1,
  created_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS products_category ON products (category_id);
CREATE TABLE IF NOT EXISTS related_products (
  product_id INTEGER NOT NULL REFERENCES products(id),
  related_id INTEGER NOT NULL REFERENCES products(id),
  PRIMARY KEY (product_id, related_id)
);
CREATE TABLE IF NOT EXISTS slides (
  id INTEGER PRIMARY KEY,
  title TEXT NOT NULL,
  product_id INTEGER
);
CREATE TABLE IF NOT EXISTS comments (
  id INTEGER PRIMARY KEY,
  product_id INTEGER NOT NULL REFERENCES products(id),
  customer_id INTEGER,
  writer TEXT NOT NULL,
  body TEXT NOT NULL,
  reply TEXT NOT NULL DEFAULT '',
  created_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS comments_product ON comments (product_id);
CREATE TABLE IF NOT EXISTS favourites (
  customer_id INTEGER NOT NULL REFERENCES customers(id),
  product_id INTEGER NOT NULL REFERENCES products(id),
  added_at INTEGER NOT NULL,
  PRIMARY KEY (customer_id, product_id)
);
CREATE TABLE IF NOT EXISTS cart_lines (
  id INTEGER PRIMARY KEY,
  customer_id INTEGER NOT NULL REFERENCES customers(id),
  product_id INTEGER NOT NULL REFERENCES products(id),
  count INTEGER NOT NULL CHECK (count > 0),
  UNIQUE (customer_id, product_id)
);
CREATE TABLE IF NOT EXISTS coupons (
  code TEXT PRIMARY KEY,
  percent INTEGER NOT NULL DEFAULT 0,
  amount INTEGER NOT NULL DEFAULT 0,
  max_discount INTEGER NOT NULL DEFAULT 0,
  min_subtotal INTEGER NOT NULL DEFAULT 0,
  active INTEGER NOT NULL DEFAULT 1
);
CREATE TABLE IF NOT EXISTS invoices (
  id INTEGER PRIMARY KEY,
  public_id TEXT NOT NULL UNIQUE,
  customer_id INTEGER NOT NULL REFERENCES customers(id),
  state TEXT NOT NULL DEFAULT 'open',
  subtotal INTEGER NOT NULL,
  tax INTEGER NOT NULL,
  postage INTEGER NOT NULL,
  discount INTEGER NOT NULL,
  total INTEGER NOT NULL,
  coupon TEXT NOT NULL DEFAULT '',
  fname TEXT NOT NULL DEFAULT '',
  lname TEXT NOT NULL DEFAULT '',
  phone TEXT NOT NULL DEFAULT '',
  tell TEXT NOT NULL DEFAULT '',
  address TEXT NOT NULL DEFAULT '',
  state_name TEXT NOT NULL DEFAULT '',
  city_name TEXT NOT NULL DEFAULT '',
  postal TEXT NOT NULL DEFAULT '',
  authority TEXT NOT NULL DEFAULT '',
  gateway TEXT NOT NULL DEFAULT '',
  created_at INTEGER NOT NULL,
  paid_at INTEGER
);
CREATE INDEX IF NOT EXISTS invoices_customer ON invoices (customer_id, state);
CREATE TABLE IF NOT EXISTS invoice_lines (
  invoice_id INTEGER NOT NULL REFERENCES invoices(id),
  product_id INTEGER NOT NULL,
  name TEXT NOT NULL,
  price INTEGER NOT NULL,
  count INTEGER NOT NULL
);
-- The hash of the newest key of each invoice's bank page (see web/page_keys.h).
CREATE TABLE IF NOT EXISTS invoice_page_keys (
  invoice_id INTEGER NOT NULL PRIMARY KEY REFERENCES invoices(id),
  key_hash TEXT NOT NULL
);
-- Generated pictures and bundles, served under their web path.
CREATE TABLE IF NOT EXISTS media (
  path TEXT PRIMARY KEY,
  mime TEXT NOT NULL,
  body BLOB NOT NULL
);
)SQL";

// With client first and sent_at second, one client's rows in a span of time lie side by side in
// the index and can be counted without reading other clients' rows.
constexpr const char* kCodesPerAddress = R"SQL(
-- Codes sent at the request of each client address, over all numbers.
CREATE TABLE IF NOT EXISTS sms_requests (
  client TEXT NOT NULL,
  sent_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS sms_requests_client ON sms_requests (client, sent_at);
)SQL";

// The trailing id gives ties a fixed place: products of equal popularity follow in order of id. In
// the newest list both columns descend, so of two products with the same created_at the higher id
// comes first.
constexpr const char* kProductOrderIndexes = R"SQL(
-- The lists read products in these orders, a page at a time: without them every
-- home section sorted the whole catalogue to answer six rows.
CREATE INDEX IF NOT EXISTS products_popularity ON products (popularity DESC, id);
CREATE INDEX IF NOT EXISTS products_sold ON products (sold DESC, id);
CREATE INDEX IF NOT EXISTS products_newest ON products (created_at DESC, id DESC);
)SQL";

// The time a generated picture or bundle was stored, its Last-Modified (0: unknown).
constexpr const char* kMediaTimes = R"SQL(
ALTER TABLE media ADD COLUMN modified_at INTEGER NOT NULL DEFAULT 0;
)SQL";

// The search matches text literally with SQLite's instr(); PostgreSQL gets one.
constexpr const char* kPostgresInstr =
    "CREATE OR REPLACE FUNCTION instr(haystack TEXT, needle TEXT) RETURNS INTEGER "
    "AS 'SELECT strpos(haystack, needle)' LANGUAGE SQL IMMUTABLE;\n";

// On PostgreSQL sql goes through forPostgres() but postgresOnly runs as written, so the INTEGER in
// kPostgresInstr stays the type strpos() returns.
struct Step {
    const char* sql;
    const char* postgresOnly = "";  // run after `sql` on PostgreSQL
};

// Adding to the schema is one more entry at the end; an entry once released never changes.
constexpr Step kSteps[] = {
    {kShopTables, kPostgresInstr},  // 1
    {kCodesPerAddress},             // 2
    {kProductOrderIndexes},         // 3
    {kMediaTimes},                  // 4
};

// The search resumes behind the inserted text, which matters when the new text contains the old,
// as in the invoice_lines rewrite: rescanning it would never end. The text to find must not be
// empty, since an empty one matches at every position.
void replaceAll(std::string& s, std::string_view from, std::string_view to) {
    for (auto at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
}

// Plain, case-sensitive text replacement over the whole step, SQL comments included, so a new step
// has to spell its types in upper case to have them mapped.
std::string forPostgres(std::string sql) {
    // Must come before the plain INTEGER rule, which would leave BIGINT PRIMARY KEY without
    // generated ids. BY DEFAULT still accepts an id given in the INSERT. The key of
    // invoice_page_keys reads INTEGER NOT NULL PRIMARY KEY, so it does not match here and becomes
    // a plain BIGINT: its value is an existing invoice's id.
    replaceAll(sql, "INTEGER PRIMARY KEY", "BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY");
    replaceAll(sql, "INTEGER", "BIGINT");
    replaceAll(sql, "BLOB", "BYTEA");
    // SQLite numbers every row; the bank page lists an invoice's lines in that order.
    replaceAll(sql, "CREATE TABLE IF NOT EXISTS invoice_lines (\n",
               "CREATE TABLE IF NOT EXISTS invoice_lines (\n  rowid BIGINT GENERATED ALWAYS AS IDENTITY,\n");
    return sql;
}

// SQLite keeps the version in the file's header; PostgreSQL in a table of one row.
int readVersion(Connection& c) {
    // A file whose version was never set reads 0 and so gets every step.
    if (c.backend() == Backend::Sqlite) {
        auto q = c.prepare("PRAGMA user_version");
        return q.step() ? static_cast<int>(q.integer(0)) : 0;
    }
    // to_regclass() gives NULL for a missing table, where selecting from it would raise an error
    // and, inside migrate(), abort the open transaction.
    auto exists = c.prepare("SELECT to_regclass('schema_version') IS NOT NULL");
    if (!exists.step() || exists.integer(0) == 0) return 0;
    auto q = c.prepare("SELECT MAX(version) FROM schema_version");
    return q.step() ? static_cast<int>(q.integer(0)) : 0;
}

// On both backends the change belongs to the caller's transaction, so a rollback takes the number
// back together with the tables.
void writeVersion(Connection& c, int version) {
    if (c.backend() == Backend::Sqlite) {
        c.exec("PRAGMA user_version = " + std::to_string(version));
        return;
    }
    c.exec("CREATE TABLE IF NOT EXISTS schema_version (version BIGINT NOT NULL)");
    c.exec("DELETE FROM schema_version");
    c.prepare("INSERT INTO schema_version (version) VALUES (?)").bind(1, version).run();
}

}  // namespace

// Follows from the length of the list: four entries make version 4, and appending one makes it 5.
int latestSchemaVersion() { return static_cast<int>(std::size(kSteps)); }

// Takes no transaction of its own, so another process may upgrade the database right after;
// migrate() reads the version again inside its transaction.
int schemaVersion(Connection& c) { return readVersion(c); }

int migrate(Connection& c) {
    // One transaction, taken before the version is read: several shop processes may start
    // on one database at once, and a step that fails leaves the database as it was.
    Transaction tx(c);
    const int from = readVersion(c);
    // SchemaTooNew is also a DbError, so a caller that tells the two apart has to catch it first.
    if (from > latestSchemaVersion())
        throw SchemaTooNew("the database's schema is version " + std::to_string(from) + ", newer than this shopserver knows (" +
                           std::to_string(latestSchemaVersion()) + "); run the newer shopserver that upgraded it");
    // Version v is entry v - 1: a database at version 2 runs kSteps[2] and kSteps[3], one at 4
    // runs nothing. Starting behind the stored version matters, because step 4's ALTER TABLE would
    // fail on a column that already exists.
    for (int v = from + 1; v <= latestSchemaVersion(); ++v) {
        const Step& step = kSteps[v - 1];
        try {
            if (c.backend() == Backend::Postgres) {
                c.exec(forPostgres(step.sql));
                if (*step.postgresOnly) c.exec(step.postgresOnly);
            } else {
                c.exec(step.sql);
            }
        } catch (const DbError& e) {
            // Adds the step's number to the backend's message. The exception leaves migrate()
            // before the commit, so earlier steps of the same run are undone too.
            throw DbError("schema step " + std::to_string(v) + " failed: " + e.what());
        }
    }
    // Once for the whole run is enough, as the steps take effect together at the commit.
    if (from != latestSchemaVersion()) writeVersion(c, latestSchemaVersion());
    tx.commit();
    return from;
}

}  // namespace shop::db
