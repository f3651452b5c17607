// The bank page's confirm form as a browser (or anyone) posts it, against one open
// invoice. The first byte chooses the gateway, whether the page's own key is in the
// address (else the next 32 bytes are taken as one) and whether the invoice's true total
// and digest come first, so that the paying path is reached as well as the refusals.
// Whatever the form holds, the answer is a page with a status, and only the true total
// and digest under the true key pay.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include <spdlog/spdlog.h>

#include "db/database.h"
#include "db/schema.h"
#include "util/secrets.h"
#include "web/bank_page.h"
#include "web/invoice_snapshot.h"
#include "web/page_keys.h"

namespace {

constexpr const char* kInvoice = "0123456789abcdef";

struct Shop {
    std::filesystem::path dir;
    std::unique_ptr<shop::db::Pool> pool;
    std::int64_t invoice = 0;
    std::string key, trueForm;

    Shop() {
        spdlog::set_level(spdlog::level::off);
        if (!shop::secrets::init()) std::abort();
        dir = std::filesystem::temp_directory_path() / ("bank-page-fuzz-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        pool = std::make_unique<shop::db::Pool>((dir / "shop.sqlite").string(), 1);
        auto conn = pool->acquire();
        shop::db::migrate(*conn);
        conn->exec(
            "INSERT INTO customers (id, phone, pass_hash, created_at) VALUES (1, '09121234567', 'x', 0);"
            "INSERT INTO invoices (id, public_id, customer_id, subtotal, tax, postage, discount, total, coupon, fname, lname, "
            "phone, address, state_name, city_name, postal, created_at) VALUES (1, '0123456789abcdef', 1, 500000, 45000, "
            "30000, 0, 575000, '', 'مینا', 'کاظمی', '09121234567', 'خیابان <ولیعصر> & \"پلاک\" ۵', 'تهران', 'تهران', "
            "'1234567890', 0);"
            "INSERT INTO invoice_lines (invoice_id, product_id, name, price, count) VALUES (1, 148, 'کیت', 250000, 2);");
        invoice = 1;
        key = shop::web::issuePageKey(*conn, invoice);
        auto inv = shop::web::loadInvoice(*conn, kInvoice);
        if (!inv) std::abort();
        trueForm = "total=" + std::to_string(inv->total) + "&digest=" + shop::web::invoiceDigest(*inv) + "&";
    }
    ~Shop() { std::filesystem::remove_all(dir); }
};

Shop& shopOnce() {
    static Shop s;
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto& s = shopOnce();
    std::string_view input(reinterpret_cast<const char*>(data), size);
    const unsigned char flags = input.empty() ? 0 : static_cast<unsigned char>(input[0]);
    if (!input.empty()) input.remove_prefix(1);
    const std::string gateway = (flags & 1) ? "4" : "1";
    std::string key = s.key;
    if (flags & 2) {
        key = std::string(input.substr(0, shop::web::kPageKeyLength));
        input.remove_prefix(key.size());
    }
    const std::string body = ((flags & 4) ? s.trueForm : std::string()) + std::string(input);

    auto conn = s.pool->acquire();
    const auto shown = shop::web::showInvoice(*conn, kInvoice, key, gateway);
    const auto page = shop::web::confirmInvoice(*conn, kInvoice, key, gateway, body, 1700000000);
    if (shown.html.empty() || page.html.empty()) std::abort();
    const bool trueKey = key == s.key;
    if (shown.httpStatus != (trueKey ? 200 : 404)) std::abort();
    auto inv = shop::web::loadInvoice(*conn, kInvoice);
    if (!inv) std::abort();
    if (inv->state == "paid") {
        // Paid: only with the key, and only with the total and digest the page showed.
        if (!trueKey || page.httpStatus != 200) std::abort();
        conn->exec("UPDATE invoices SET state = 'open', authority = '', paid_at = NULL WHERE id = 1");
    } else if (page.httpStatus == 200) {
        std::abort();  // a success page for an invoice still open
    }
    return 0;
}
