/*
 * Keeps views by bare address and plugins by shared ownership, and relays each player event to the
 * plugins in turn without consulting the view list.
 */
#include "ios/Video/Features/KavriManager.h"

#include <algorithm>

#include "platform/core/RunLoop.h"

KavriManager& KavriManager::shared() {
  static KavriManager* const instance = new KavriManager();  // never released
  return *instance;
}

void KavriManager::registerView(const RCTVideo* newInstance) {
  assertMainQueue();
  instanceList_.push_back(newInstance);
}

void KavriManager::unregisterView(const RCTVideo* newInstance) {
  assertMainQueue();
  auto it = std::find(instanceList_.begin(), instanceList_.end(), newInstance);
  if (it != instanceList_.end()) instanceList_.erase(it);
}

void KavriManager::registerPlugin(std::shared_ptr<KavriPlugin> plugin) {
  assertMainQueue();
  pluginList_.push_back(std::move(plugin));
}

void KavriManager::onInstanceCreated(const std::string& id, const std::any& player) {
  assertMainQueue();
  // Growing the member vector mid-loop could invalidate its iterators; with this copy, a plugin
  // added during the loop first hears the next event.
  const auto plugins = pluginList_;  // a plugin may register another while being told
  for (const auto& plugin : plugins) {
    if (plugin) plugin->onInstanceCreated(id, player);
  }
}

void KavriManager::onInstanceRemoved(const std::string& id, const std::any& player) {
  assertMainQueue();
  // Copied as in onInstanceCreated; the copy's shared pointers also keep every plugin alive until
  // the loop ends.
  const auto plugins = pluginList_;
  for (const auto& plugin : plugins) {
    if (plugin) plugin->onInstanceRemoved(id, player);
  }
}
