#pragma once

#include <any>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// One posted notification. `object` is the sender (may be empty); its identity is what
// registrations filter on. Receivers know the sender's type from the notification's name,
// as on the device, and read it with objectAs<T>().
struct Notification {
  std::string name;
  std::shared_ptr<void> object;
  std::map<std::string, std::any> userInfo;

  template <class T>
  std::shared_ptr<T> objectAs() const {
    return std::static_pointer_cast<T>(object);
  }
  // The userInfo value under `key` when it holds a T; null otherwise.
  template <class T>
  const T* userInfoValue(const std::string& key) const {
    auto it = userInfo.find(key);
    return it == userInfo.end() ? nullptr : std::any_cast<T>(&it->second);
  }
};

using NotificationHandler = std::function<void(const Notification&)>;

// The process's notification center. Used on the main queue only. Handlers run in
// registration order, synchronously inside post(). A handler may add or remove
// registrations (its own included) while a post runs: a registration removed during a
// post is not called afterwards; one added during a post is called from the next post on.
// A post looks only at the registrations for its name (from its sender or from any), and
// removing an observer's registrations only at that observer's: neither grows with the
// number of registrations in all.
class NotificationCenter {
 public:
  static NotificationCenter& defaultCenter();

  NotificationCenter() = default;
  NotificationCenter(const NotificationCenter&) = delete;
  NotificationCenter& operator=(const NotificationCenter&) = delete;

  // Registers `handler` for notifications named `name` from `object`, or from any sender
  // when `object` is null. `observer` identifies the registration owner. The registration
  // keeps the sender's identity, not only its address: it never matches another object,
  // even one made later at the same address once `object` is gone (it then matches
  // nothing). It does not keep `object` alive.
  void addObserver(const void* observer, const std::string& name,
                   const std::shared_ptr<const void>& object, NotificationHandler handler);
  // Removes the observer's registrations matching `name` (any name when absent) and
  // `object` (any sender when null).
  void removeObserver(const void* observer, const std::optional<std::string>& name,
                      const std::shared_ptr<const void>& object);
  // Removes every registration of the observer.
  void removeObserver(const void* observer);

  void post(const Notification& notification);
  void post(const std::string& name, std::shared_ptr<void> object,
            std::map<std::string, std::any> userInfo = {});

  // Registrations in place, all or of one observer; lets tests prove nothing is left.
  std::size_t registrationCount() const { return live_; }
  std::size_t registrationCount(const void* observer) const;

 private:
  // The sender a registration filters on: its address and its ownership, which stays
  // reserved while the registration holds it, so a new object at the same address differs.
  struct Sender {
    const void* address = nullptr;
    std::weak_ptr<const void> owner;

    bool any() const { return address == nullptr; }
    bool is(const std::shared_ptr<const void>& object) const;
  };
  struct Entry {
    const void* observer;
    std::string name;
    Sender object;
    NotificationHandler handler;
    std::uint64_t sequence;
    bool alive = true;
  };
  // The registrations for one name from one sender (address null: from any), in
  // registration order. A removed one is only marked; the list drops them once they are
  // half of it.
  struct List {
    std::vector<std::shared_ptr<Entry>> entries;
    std::size_t removed = 0;
  };
  using ListKey = std::pair<std::string, const void*>;
  void remove(const std::shared_ptr<Entry>& entry);

  std::map<ListKey, List> lists_;
  std::map<const void*, std::vector<std::shared_ptr<Entry>>> byObserver_;
  std::uint64_t nextSequence_ = 0;
  std::size_t live_ = 0;
};
