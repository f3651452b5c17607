#pragma once
// The customer's orders in the account page: the invoices newest first, fifty a page with
// the next page fetched as the list nears its end, one invoice whole with a pay button
// while it is unpaid, and the receipt the payment client's outcome ends on.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "account/order_records.h"
#include "core/api/account.h"
#include "platform/loop/task.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/binder.h"

namespace shop {

class myorders : public platform::Behaviour, public OrdersApi {
public:
    static constexpr std::size_t kPage = 50;

    void bind(platform::Binder& b) override;
    void update() override;

    void open();          // the account menu's entry: the first page of the list
    void close();
    void openInvoice(const std::string& fsId);
    void closeInvoice();
    void pay();           // the shown invoice, when it is unpaid
    void receiptInvoice();  // the receipt's way to its invoice
    void payAgain();
    void closeReceipt();

    void paymentAccepted(const std::string& fsId, const std::string& number, std::int64_t total) override;
    void paymentNotMade(const std::string& fsId, bool cancelled) override;

    platform::Node* page = nullptr;         // "myorderobj"
    platform::Node* list = nullptr;         // the scroll view of the list
    platform::Node* rows = nullptr;         // its content; rows from the template "orderrow"
    platform::Node* empty = nullptr;        // no invoice yet; element 1 leads home
    platform::Node* unavailable = nullptr;  // the shop gives no list
    platform::Node* invoice = nullptr;      // one invoice over the list
    platform::Node* invoiceBody = nullptr;  // its scroll view's content
    platform::Node* lines = nullptr;        // its rows, from the template "invoiceline"
    platform::Node* figures = nullptr;      // subtotal, tax, postage, discount, total (element k, value at 1)
    platform::Node* heading = nullptr;      // number, date, state
    platform::Node* delivery = nullptr;     // the delivery details text
    platform::Node* missing = nullptr;      // the invoice could not be read
    platform::Node* payButton = nullptr;
    platform::Node* loading = nullptr;
    platform::Node* loginQuestion = nullptr;
    platform::Node* receipt = nullptr;      // the payment's outcome: title, text, open, retry
    platform::Node* script = nullptr;

private:
    platform::Task getfactors(std::size_t offset, std::uint64_t generation);
    platform::Task getfactor(std::string fsId);
    platform::Task unpaidOutcome(std::string fsId, bool cancelled);
    platform::Task payinvoice(std::string fsId, std::int64_t total);
    void addRow(const OrderSummary& o);
    void showInvoice(const OrderDetail& d);
    void showReceipt(const std::string& title, const std::string& text, bool paid);
    bool nearListEnd() const;
    void offline();
    std::string field(const char* key) const;

    std::uint64_t generation_ = 0;  // one per opening: a page of an earlier opening is dropped
    std::size_t loaded_ = 0;
    bool more_ = false;
    bool fetching_ = false;
    std::string shownId_;
    std::string shownState_;
    std::int64_t shownTotal_ = 0;
    std::string receiptId_;
    std::int64_t receiptTotal_ = 0;
};

}  // namespace shop
