/*
 * Keeps registrations as shared entries in one vector, in the order they were added, and delivers
 * a post by walking a copy of it. Removal and delivery meet in each entry's alive flag, which both
 * the vector and the copies see. There is no lock.
 */
#include "platform/core/NotificationCenter.h"

#include <algorithm>

NotificationCenter& NotificationCenter::defaultCenter() {
  static NotificationCenter center;
  return center;
}

bool NotificationCenter::Sender::is(const std::shared_ptr<const void>& object) const {
  // Same address and same owner: the owner cannot be reused while this weak reference
  // lives, whatever the allocator does with the address.
  return object != nullptr && object.get() == address && !owner.owner_before(object) &&
         !object.owner_before(owner);
}

void NotificationCenter::addObserver(const void* observer, const std::string& name,
                                     const std::shared_ptr<const void>& object,
                                     NotificationHandler handler) {
  // Nothing looks for duplicates: registering the same observer and name twice makes two entries,
  // and one post then calls both handlers.
  entries_.push_back(std::make_shared<Entry>(
      Entry{observer, name, Sender{object.get(), object}, std::move(handler)}));
}

void NotificationCenter::removeObserver(const void* observer,
                                        const std::optional<std::string>& name,
                                        const std::shared_ptr<const void>& object) {
  std::erase_if(entries_, [&](const std::shared_ptr<Entry>& entry) {
    // A null object puts no limit on the sender, so it also removes registrations made for one
    // particular sender.
    const bool matches = entry->observer == observer && (!name || entry->name == *name) &&
                         (object == nullptr || entry->object.is(object));
    // Erasing does not reach the snapshot of a post already running; the cleared flag makes that
    // post skip the entry.
    if (matches) entry->alive = false;
    return matches;
  });
}

void NotificationCenter::removeObserver(const void* observer) {
  removeObserver(observer, std::nullopt, nullptr);
}

void NotificationCenter::post(const Notification& notification) {
  // The snapshot keeps every handler alive while it runs, whatever the handlers remove.
  const auto snapshot = entries_;
  for (const auto& entry : snapshot) {
    if (!entry->alive || entry->name != notification.name) continue;
    // Once its sender is gone, a registration still holds a non-null address, so any() stays false
    // and it does not start matching every sender.
    if (!entry->object.any() && !entry->object.is(notification.object)) continue;
    entry->handler(notification);
  }
}

void NotificationCenter::post(const std::string& name, std::shared_ptr<void> object,
                              std::map<std::string, std::any> userInfo) {
  post(Notification{name, std::move(object), std::move(userInfo)});
}

std::size_t NotificationCenter::registrationCount(const void* observer) const {
  return static_cast<std::size_t>(std::count_if(
      entries_.begin(), entries_.end(),
      [observer](const std::shared_ptr<Entry>& entry) { return entry->observer == observer; }));
}
