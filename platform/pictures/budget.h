#pragma once
// One byte budget for every decoded picture of the app. A decode reserves its pixels
// before it takes them; the reservation travels with the picture and is given back
// when the last holder lets go of it, on whatever thread that happens.
#include <atomic>
#include <cstddef>
#include <memory>

#include "platform/pictures/picture.h"

namespace platform::pictures {

class PictureBudget {
public:
    explicit PictureBudget(std::size_t capacityBytes);

    class Reservation {
    public:
        Reservation() = default;
        Reservation(Reservation&& o) noexcept;
        Reservation& operator=(Reservation&& o) noexcept;
        Reservation(const Reservation&) = delete;
        Reservation& operator=(const Reservation&) = delete;
        ~Reservation() { release(); }
        explicit operator bool() const { return state_ != nullptr; }
        std::size_t bytes() const { return bytes_; }
        void release();

    private:
        friend class PictureBudget;
        struct State;
        Reservation(std::shared_ptr<State> s, std::size_t bytes) : state_(std::move(s)), bytes_(bytes) {}
        std::shared_ptr<State> state_;
        std::size_t bytes_ = 0;
    };

    // An empty reservation when `bytes` would take the budget over its capacity.
    Reservation reserve(std::size_t bytes);

    std::size_t capacity() const;
    std::size_t used() const;
    // The most that was ever reserved at once.
    std::size_t peak() const;

private:
    std::shared_ptr<Reservation::State> state_;
};

struct PictureBudget::Reservation::State {
    std::size_t capacity;
    std::atomic<std::size_t> used{0};
    std::atomic<std::size_t> peak{0};
};

// The picture keeps its reservation alive exactly as long as the picture itself lives.
PicturePtr holdWithReservation(Picture picture, PictureBudget::Reservation reservation);

}  // namespace platform::pictures
