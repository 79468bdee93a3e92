#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/core/ObservationHandle.h"

// What an observation asks to receive with each change.
enum class ObservingOptions : unsigned { None = 0, New = 1, Old = 2 };

constexpr ObservingOptions operator|(ObservingOptions a, ObservingOptions b) {
  return static_cast<ObservingOptions>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr bool hasOption(ObservingOptions set, ObservingOptions option) {
  return (static_cast<unsigned>(set) & static_cast<unsigned>(option)) != 0;
}

// One change as delivered: each value is present only when the options asked for it.
template <class T>
struct ObservedChange {
  std::optional<T> oldValue;
  std::optional<T> newValue;
};

// An observable property of a platform object. Every assignment notifies, even of an
// equal value, with the old and/or new value as each observation's options ask; there is
// no delivery at registration. Observers are called in registration order, on the thread
// that assigns (the main queue for everything the component observes).
template <class T>
class Observable {
 public:
  using Callback = std::function<void(const ObservedChange<T>&)>;

  Observable() = default;
  explicit Observable(T initial) : value_(std::move(initial)) {}
  Observable(const Observable&) = delete;
  Observable& operator=(const Observable&) = delete;
  ~Observable() {
    for (auto& entry : *entries_) entry->alive = false;
  }

  const T& get() const { return value_; }
  operator const T&() const { return value_; }  // NOLINT(google-explicit-constructor)

  void set(T value) {
    T old = std::exchange(value_, std::move(value));
    notify(old);
  }
  Observable& operator=(T value) {
    set(std::move(value));
    return *this;
  }

  [[nodiscard]] ObservationHandle observe(ObservingOptions options, Callback callback) {
    auto entry = std::make_shared<Entry>(Entry{true, options, std::move(callback)});
    entries_->push_back(entry);
    std::weak_ptr<Entry> weakEntry = entry;
    std::weak_ptr<Entries> weakEntries = entries_;
    return ObservationHandle([weakEntry, weakEntries] {
      auto entry = weakEntry.lock();
      if (!entry) return;
      entry->alive = false;
      if (auto entries = weakEntries.lock()) {
        entries->erase(std::remove(entries->begin(), entries->end(), entry), entries->end());
      }
    });
  }

  // Live observations; lets tests prove that nothing is left installed.
  std::size_t observerCount() const { return entries_->size(); }

 private:
  struct Entry {
    bool alive;
    ObservingOptions options;
    Callback callback;
  };
  using Entries = std::vector<std::shared_ptr<Entry>>;

  void notify(const T& old) {
    if (entries_->empty()) return;
    // Only locals are used below: a callback may reassign the property or even destroy
    // its owner. The snapshot keeps each callback alive while it runs.
    const Entries snapshot = *entries_;
    const T current = value_;
    for (const auto& entry : snapshot) {
      if (!entry->alive) continue;
      ObservedChange<T> change;
      if (hasOption(entry->options, ObservingOptions::Old)) change.oldValue = old;
      if (hasOption(entry->options, ObservingOptions::New)) change.newValue = current;
      entry->callback(change);
    }
  }

  T value_{};
  std::shared_ptr<Entries> entries_ = std::make_shared<Entries>();
};
