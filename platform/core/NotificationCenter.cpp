/*
 * Keeps each registration as one shared entry reachable two ways: by name and sender address for
 * posting, and by observer for removal. Adding writes both indexes; removing takes the entry out
 * of the observer's at once but may leave it in the posting list, marked dead, until a later
 * sweep. Posting copies the matching entries before it calls a handler, so handlers can change
 * both indexes meanwhile. There is no lock.
 */
#include "platform/core/NotificationCenter.h"

#include <algorithm>
#include <iterator>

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
  auto entry = std::make_shared<Entry>(
      Entry{observer, name, Sender{object.get(), object}, std::move(handler), nextSequence_++});
  // Appending with a growing sequence keeps each list sorted, which the merge in post() relies on.
  lists_[ListKey{name, object.get()}].entries.push_back(entry);
  byObserver_[observer].push_back(std::move(entry));
  ++live_;
}

void NotificationCenter::remove(const std::shared_ptr<Entry>& entry) {
  entry->alive = false;
  --live_;
  auto it = lists_.find(ListKey{entry->name, entry->object.address});
  if (it == lists_.end()) return;
  List& list = it->second;
  // With five entries the first two removals only mark (2 < 5, 4 < 5); the third (6) sweeps and
  // leaves two. A lone entry goes at once, and its list with it.
  if (++list.removed * 2 < list.entries.size()) return;
  std::erase_if(list.entries, [](const std::shared_ptr<Entry>& e) { return !e->alive; });
  list.removed = 0;
  if (list.entries.empty()) lists_.erase(it);
}

void NotificationCenter::removeObserver(const void* observer,
                                        const std::optional<std::string>& name,
                                        const std::shared_ptr<const void>& object) {
  auto it = byObserver_.find(observer);
  if (it == byObserver_.end()) return;
  std::erase_if(it->second, [&](const std::shared_ptr<Entry>& entry) {
    // A given sender does not match registrations for any sender: their address is null, so they
    // stay.
    const bool matches =
        (!name || entry->name == *name) && (object == nullptr || entry->object.is(object));
    // remove() leaves byObserver_ alone, so the vector being filtered does not change under this
    // call.
    if (matches) remove(entry);
    return matches;
  });
  if (it->second.empty()) byObserver_.erase(it);
}

void NotificationCenter::removeObserver(const void* observer) {
  removeObserver(observer, std::nullopt, nullptr);
}

void NotificationCenter::post(const Notification& notification) {
  // The snapshot keeps every handler alive while it runs, whatever the handlers remove:
  // the registrations from this sender and from any, merged in registration order.
  std::vector<std::shared_ptr<Entry>> snapshot;
  const List* fromSender = nullptr;
  // A null sender would give the same key as the lookup below and run those handlers twice.
  if (notification.object) {
    auto it = lists_.find(ListKey{notification.name, notification.object.get()});
    if (it != lists_.end()) fromSender = &it->second;
  }
  const List* fromAny = nullptr;
  if (auto it = lists_.find(ListKey{notification.name, nullptr}); it != lists_.end()) {
    fromAny = &it->second;
  }
  static const List none;
  const auto& a = (fromSender ? fromSender : &none)->entries;
  const auto& b = (fromAny ? fromAny : &none)->entries;
  snapshot.reserve(a.size() + b.size());
  // Sequences 0, 3 from the sender and 1 from any give 0, 1, 3.
  std::merge(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(snapshot),
             [](const std::shared_ptr<Entry>& x, const std::shared_ptr<Entry>& y) {
               return x->sequence < y->sequence;
             });
  for (const auto& entry : snapshot) {
    if (!entry->alive) continue;
    // Lists are keyed by address alone, so one may still hold entries of a vanished sender whose
    // address was reused.
    if (!entry->object.any() && !entry->object.is(notification.object)) continue;
    entry->handler(notification);
  }
}

void NotificationCenter::post(const std::string& name, std::shared_ptr<void> object,
                              std::map<std::string, std::any> userInfo) {
  post(Notification{name, std::move(object), std::move(userInfo)});
}

std::size_t NotificationCenter::registrationCount(const void* observer) const {
  auto it = byObserver_.find(observer);
  // Removed entries leave this vector immediately, so its size counts live ones only.
  return it == byObserver_.end() ? 0 : it->second.size();
}
