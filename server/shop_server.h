#pragma once
// The reference shop server: the shop API under "/api/", the pictures,
// bundles and media of the shop's web host, and the demo bank page, over
// plain HTTP on one port. Embeddable: start() returns once the port is bound
// and the server runs on its own threads until stop().
#include <memory>
#include <string>
#include <vector>

namespace shop {

struct ShopServerOptions {
    std::string db_path;              // SQLite file, created when missing
    int port = 0;                     // 0: any free port
    std::string host = "127.0.0.1";
    // A socket already bound and listening, served in place of binding host:port (an
    // embedding app holds its port from the moment it chose it). The server owns it
    // from start() on and closes it, whether or not the start succeeds.
    int listen_fd = -1;
    std::string api_key;              // required; compared in constant time
    bool seed = false;                // fill the demo shop when the catalogue is empty
    std::string demo_password = "kitdemo1403";  // the seeded demo customer's password
    std::string outbox_path;          // SMS codes are "sent" as lines appended here (mode 0600)
    std::string static_dir;           // files served from the web root, checked first
    // Key under which pending SMS codes are kept. Empty: a new key in memory at every
    // start (one process; pending codes end with it). Several processes serving one
    // shop must share this file; it is made when missing.
    std::string code_key_file;
    int threads = 16;                 // workers running requests; sockets are served apart from them
    // Slow or hostile clients: a request must arrive whole within the deadline,
    // and one client address holds at most so many connections at once.
    int request_deadline_ms = 10'000;
    // A new connection's first byte must come sooner (never later than the request deadline).
    int first_byte_deadline_ms = 5'000;
    int max_connections_per_address = 64;
    // Reverse proxies in front of the shop: their "X-Forwarded-For" names the client that
    // the per-address bounds count (the rightmost address that is not one of them).
    std::vector<std::string> trusted_proxies;
    // stop() (and SIGTERM) refuses new connections, closes idle ones and gives the
    // requests under way this long to be answered.
    int drain_timeout_ms = 10'000;
    // Verification codes one client address may ask for in ten minutes, over all numbers.
    int codes_per_address = 10;
    // Different customer ids ("user_id") one client address may name in ten minutes;
    // more answer "429".
    int customer_ids_per_address = 20;
    // The protocol as older clients speak it: "/sendsms" puts the code in its
    // reply (anyone who asks learns it), and a password change without the
    // current password is taken shortly after a login. Off by default.
    bool sms_code_in_reply = false;
    bool legacy_password_change = false;
    // One info line per request (client, method, path, status, time); the program turns it on.
    bool access_log = false;
};

// Why start() failed.
enum class StartFailure {
    None,
    Options,       // no API key or database given, or libsodium failed
    Store,         // the database cannot be opened, upgraded or seeded; the code key file cannot be used
    SchemaTooNew,  // the database's schema is newer than this program knows
    Listen,        // the address cannot be bound
};

class ShopServer {
public:
    explicit ShopServer(ShopServerOptions options);
    ~ShopServer();
    ShopServer(const ShopServer&) = delete;
    ShopServer& operator=(const ShopServer&) = delete;

    // Opens the database, seeds if asked, binds and starts serving.
    // False (with the reason logged) when any of that fails.
    bool start();
    void stop();
    int port() const;
    StartFailure startFailure() const;
    // "http://127.0.0.1:PORT/api/", the client's server base URL.
    std::string baseUrl() const;
    // "http://127.0.0.1:PORT", the web host of pictures and the bank page.
    std::string webRoot() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace shop
