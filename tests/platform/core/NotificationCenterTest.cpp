/*
 * Checks how a notification center picks the handlers for a post, how registrations are removed
 * and what happens to them when senders die. A registration is keyed by observer address, name and
 * optional sender, and the sender is matched by identity. Handlers run inside the post call, so
 * the tests compare their logs straight afterwards. Most tests use a center of their own on the
 * stack, which keeps registrations from leaking between them.
 */
#include "platform/core/NotificationCenter.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {
const std::string kEnd = "ItemDidEnd";
const std::string kStall = "ItemStalled";
}  // namespace

TEST(NotificationCenter, FiltersByNameAndSenderIdentity) {
  NotificationCenter center;
  auto itemA = std::make_shared<int>(1);
  auto itemB = std::make_shared<int>(2);
  // These integers are never read; their addresses stand for the observers.
  int viewA = 0, viewB = 0, anyView = 0;
  std::vector<std::string> seen;
  center.addObserver(&viewA, kEnd, itemA, [&](const Notification& n) {
    seen.push_back("A:" + std::to_string(*n.objectAs<int>()));
  });
  center.addObserver(&viewB, kEnd, itemB, [&](const Notification& n) {
    seen.push_back("B:" + std::to_string(*n.objectAs<int>()));
  });
  // A null sender accepts any sender, so this handler also hears the last post below.
  center.addObserver(&anyView, kEnd, nullptr, [&](const Notification& n) {
    seen.push_back("any:" + std::to_string(*n.objectAs<int>()));
  });
  center.post(kEnd, itemA);
  center.post(kEnd, itemB);
  // No handler is registered under this name, so it leaves no entry in the log.
  center.post(kStall, itemA);
  center.post(kEnd, std::make_shared<int>(2));  // equal value, other identity
  EXPECT_EQ(seen, (std::vector<std::string>{"A:1", "any:1", "B:2", "any:2", "any:2"}));
}

TEST(NotificationCenter, RemovalByNameObjectOrObserver) {
  NotificationCenter center;
  auto item = std::make_shared<int>(0);
  int view = 0, other = 0;
  int ends = 0, stalls = 0, others = 0;
  center.addObserver(&view, kEnd, item, [&](const Notification&) { ++ends; });
  center.addObserver(&view, kStall, item, [&](const Notification&) { ++stalls; });
  center.addObserver(&other, kEnd, nullptr, [&](const Notification&) { ++others; });

  // Removes only the registration that matches both name and sender; the same observer stays
  // registered for the other name.
  center.removeObserver(&view, kEnd, item);
  center.post(kEnd, item);
  center.post(kStall, item);
  EXPECT_EQ(ends, 0);
  EXPECT_EQ(stalls, 1);
  EXPECT_EQ(others, 1);

  center.removeObserver(&view);
  EXPECT_EQ(center.registrationCount(&view), 0u);
  EXPECT_EQ(center.registrationCount(), 1u);
  // A missing name and a null sender work as wildcards, so this removes whatever the observer
  // still has.
  center.removeObserver(&other, std::nullopt, nullptr);
  EXPECT_EQ(center.registrationCount(), 0u);
}

TEST(NotificationCenter, HandlersMayRemoveThemselvesOrOthersDuringAPost) {
  NotificationCenter center;
  int first = 0, second = 0, third = 0;
  std::vector<std::string> seen;
  center.addObserver(&first, kEnd, nullptr, [&](const Notification&) {
    seen.push_back("first");
    // The handler goes on using its captures after removing itself, so the center must keep it
    // alive until it returns.
    center.removeObserver(&first);
    // The second observer is registered for the post now under way, yet must not be called once
    // removed.
    center.removeObserver(&second);
    // An observer added during a post waits for the next one. The first post therefore logs only
    // "first", and the second post only "third".
    center.addObserver(&third, kEnd, nullptr,
                       [&](const Notification&) { seen.push_back("third"); });
  });
  center.addObserver(&second, kEnd, nullptr,
                     [&](const Notification&) { seen.push_back("second"); });
  center.post(kEnd, nullptr);
  EXPECT_EQ(seen, std::vector<std::string>{"first"});
  center.post(kEnd, nullptr);
  EXPECT_EQ(seen, (std::vector<std::string>{"first", "third"}));
}

TEST(NotificationCenter, UserInfoValuesAreReadByType) {
  NotificationCenter center;
  int observer = 0;
  std::optional<int> reason;
  const std::string* wrongType = nullptr;
  center.addObserver(&observer, kEnd, nullptr, [&](const Notification& n) {
    // The value is an int, so reading it as int gives 2, while reading it as a string gives null
    // and not a conversion.
    if (auto* r = n.userInfoValue<int>("reason")) reason = *r;
    wrongType = n.userInfoValue<std::string>("reason");
  });
  center.post(kEnd, nullptr, {{"reason", 2}});
  EXPECT_EQ(reason, 2);
  EXPECT_EQ(wrongType, nullptr);
}

namespace {
// One slot of storage that objects are made in and released from without going back to the
// heap, so the next object really has the address of the last one (the heap of a sanitized
// build holds freed blocks back and would hide that).
struct Slot {
  // Aligned for any ordinary type, so the int can be built in place.
  alignas(std::max_align_t) unsigned char bytes[sizeof(int)];

  std::shared_ptr<int> make(int value) {
    // Placement new builds the int in the slot, and the deleter does nothing because the memory
    // belongs to the slot. The slot must outlive its pointers and hold one live object at a time.
    return std::shared_ptr<int>(new (bytes) int(value), [](int*) {});
  }
};
}  // namespace

TEST(NotificationCenter, ARegistrationNeverMatchesALaterObjectAtTheSameAddress) {
  NotificationCenter center;
  Slot slot;
  int view = 0, otherView = 0;
  std::vector<std::string> seen;
  auto first = slot.make(1);
  const void* address = first.get();
  center.addObserver(&view, kEnd, first, [&](const Notification& n) {
    seen.push_back("view heard " + std::to_string(*n.objectAs<int>()));
  });
  center.post(kEnd, first);
  // The object is gone but its registration stays, now tied to a sender that no longer exists.
  first.reset();

  auto second = slot.make(2);
  ASSERT_EQ(second.get(), address) << "the slot gives the same address again";
  center.addObserver(&otherView, kEnd, second, [&](const Notification& n) {
    seen.push_back("other view heard " + std::to_string(*n.objectAs<int>()));
  });
  // Comparing bare addresses would call both handlers here. Only the second may run, so a
  // registration has to know that its own sender has died.
  center.post(kEnd, second);
  // Removing by the new object leaves the stale registration alone.
  center.removeObserver(&view, kEnd, second);
  EXPECT_EQ(center.registrationCount(&view), 1u);
  EXPECT_EQ(seen, (std::vector<std::string>{"view heard 1", "other view heard 2"}));
}

TEST(NotificationCenter, ARegistrationDoesNotKeepItsSenderAlive) {
  NotificationCenter center;
  int view = 0;
  auto item = std::make_shared<int>(1);
  // A weak pointer watches the sender without adding an owner of its own.
  std::weak_ptr<int> watch = item;
  center.addObserver(&view, kEnd, item, [](const Notification&) {});
  item.reset();
  EXPECT_TRUE(watch.expired());
  // Removal by observer alone needs no sender, so it still works after the sender is gone.
  center.removeObserver(&view);
}
