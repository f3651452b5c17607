/*
 * Counts reserved bytes in atomics shared by the budget and its reservations, so reserving and
 * releasing need no lock. The shared state lets a reservation outlive the budget object.
 */
#include "platform/pictures/budget.h"

#include <utility>

namespace platform::pictures {

PictureBudget::PictureBudget(std::size_t capacityBytes) : state_(std::make_shared<Reservation::State>()) {
    state_->capacity = capacityBytes;
}

PictureBudget::Reservation PictureBudget::reserve(std::size_t bytes) {
    auto& s = *state_;
    std::size_t now = s.used.load();
    do {
        // Testing bytes against the capacity first keeps the subtraction from wrapping. With
        // capacity 100 and 70 used, 40 is refused because 70 > 60. A failed exchange reloads now,
        // and the test runs again.
        if (bytes > s.capacity || now > s.capacity - bytes) return {};
    } while (!s.used.compare_exchange_weak(now, now + bytes));
    std::size_t peak = s.peak.load();
    while (now + bytes > peak && !s.peak.compare_exchange_weak(peak, now + bytes)) {
    }
    return Reservation(state_, bytes);
}

std::size_t PictureBudget::capacity() const { return state_->capacity; }
std::size_t PictureBudget::used() const { return state_->used.load(); }
std::size_t PictureBudget::peak() const { return state_->peak.load(); }

PictureBudget::Reservation::Reservation(Reservation&& o) noexcept
    : state_(std::move(o.state_)), bytes_(std::exchange(o.bytes_, 0)) {}

PictureBudget::Reservation& PictureBudget::Reservation::operator=(Reservation&& o) noexcept {
    if (this != &o) {
        // The old bytes go back before the new state is taken over, or they would stay counted.
        release();
        state_ = std::move(o.state_);
        bytes_ = std::exchange(o.bytes_, 0);
    }
    return *this;
}

void PictureBudget::Reservation::release() {
    if (state_) state_->used.fetch_sub(bytes_);
    state_.reset();
    bytes_ = 0;
}

namespace {
struct Held {
    Picture picture;
    PictureBudget::Reservation reservation;
};
}  // namespace

PicturePtr holdWithReservation(Picture picture, PictureBudget::Reservation reservation) {
    auto held = std::make_shared<Held>(Held{std::move(picture), std::move(reservation)});
    // The pointer addresses the picture but shares ownership of the whole Held, so both die
    // together.
    return PicturePtr(held, &held->picture);
}

}  // namespace platform::pictures
