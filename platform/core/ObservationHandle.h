#pragma once

#include <functional>
#include <utility>

// Ends one property observation. invalidate() guarantees the callback never runs again,
// even when called from inside that very callback or another one of the same change; it
// also releases the callback (and whatever it captured) unless the callback is running,
// in which case the release follows its return. Destroying the handle invalidates it.
class ObservationHandle {
 public:
  ObservationHandle() = default;
  explicit ObservationHandle(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
  ObservationHandle(ObservationHandle&& other) noexcept
      : cancel_(std::exchange(other.cancel_, {})) {}
  ObservationHandle& operator=(ObservationHandle&& other) noexcept {
    if (this != &other) {
      invalidate();
      cancel_ = std::exchange(other.cancel_, {});
    }
    return *this;
  }
  ObservationHandle(const ObservationHandle&) = delete;
  ObservationHandle& operator=(const ObservationHandle&) = delete;
  ~ObservationHandle() { invalidate(); }

  void invalidate() {
    if (auto cancel = std::exchange(cancel_, {})) cancel();
  }
  bool isValid() const { return static_cast<bool>(cancel_); }

 private:
  std::function<void()> cancel_;
};
