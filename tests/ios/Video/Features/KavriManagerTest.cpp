/*
 * Exercises the shared registry that lists video views and passes player lifecycle events on to
 * plugins. The registry is one object for the whole process, so the view test compares against the
 * list it found and restores it at the end, while the plugin test counts calls on a plugin of its
 * own.
 */
#include <gtest/gtest.h>

#include "ios/Video/Features/KavriManager.h"
#include "platform/core/TestLoop.h"

namespace {

class CountingPlugin : public KavriPlugin {
 public:
  void onInstanceCreated(const std::string& id, const std::any& player) override {
    // The suffix records whether a player came with the event, so one string checks both
    // arguments.
    created.push_back(id + (player.has_value() ? "+player" : ""));
  }
  void onInstanceRemoved(const std::string& id, const std::any&) override { removed.push_back(id); }
  std::vector<std::string> created;
  std::vector<std::string> removed;
};

}  // namespace

TEST(KavriManager, IsOneInstance) {
  EXPECT_EQ(&KavriManager::shared(), &KavriManager::shared());
}

TEST(KavriManager, UnregisteringRemovesTheFirstEntryOfThatViewOnly) {
  TestLoop loop;
  auto& manager = KavriManager::shared();
  const auto before = manager.instanceList();
  // Identities only: the registry never touches the views it lists.
  const auto* a = reinterpret_cast<const RCTVideo*>(0x1000);
  const auto* b = reinterpret_cast<const RCTVideo*>(0x2000);
  manager.registerView(a);
  manager.registerView(b);
  manager.registerView(a);
  manager.unregisterView(a);
  manager.unregisterView(reinterpret_cast<const RCTVideo*>(0x3000));  // not listed: nothing
  // Registering a, b, a and then removing a once takes out the earlier a and leaves b, a. Removing
  // the later one would have left a, b.
  auto expected = before;
  expected.push_back(b);
  expected.push_back(a);
  EXPECT_EQ(manager.instanceList(), expected);
  manager.unregisterView(a);
  manager.unregisterView(b);
  EXPECT_EQ(manager.instanceList(), before);
}

TEST(KavriManager, FansOutToEveryPluginInRegistrationOrderTwiceWhenRegisteredTwice) {
  TestLoop loop;
  auto& manager = KavriManager::shared();
  auto plugin = std::make_shared<CountingPlugin>();
  // Registration does not filter duplicates, so the same plugin hears each event twice.
  manager.registerPlugin(plugin);
  manager.registerPlugin(plugin);
  manager.onInstanceCreated("fan-out-id", std::make_shared<int>(1));
  manager.onInstanceRemoved("fan-out-id", std::any());
  EXPECT_EQ(plugin->created, (std::vector<std::string>{"fan-out-id+player", "fan-out-id+player"}));
  EXPECT_EQ(plugin->removed, (std::vector<std::string>{"fan-out-id", "fan-out-id"}));
}
