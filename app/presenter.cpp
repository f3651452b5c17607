#include "app/presenter.h"

#include <spdlog/spdlog.h>

#include "platform/loop/app_context.h"

namespace shop {

namespace {

// Runs frames without drawing them.
class BarePresenter : public Presenter {
public:
    bool beforeFrame() override { return true; }
    void finish() override {}
};

}  // namespace

std::unique_ptr<Presenter> makePresenter(const AppOptions&, platform::AppContext&) {
    return std::make_unique<BarePresenter>();
}

}  // namespace shop
