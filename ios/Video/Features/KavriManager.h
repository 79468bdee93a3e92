#pragma once

#include <any>
#include <memory>
#include <string>
#include <vector>

#include "ios/Video/Features/KavriPlugin.h"

class RCTVideo;

// The process-wide registry of live player views and of the plugins that follow their
// players. Made on first use and never released. Main queue only (only the first use is
// safe from any thread).
//
// A view is listed from its creation to its destruction, torn down or not; being listed
// does not keep it alive. Plugins are told of players in registration order.
class KavriManager : public KavriPlugin {
 public:
  static KavriManager& shared();

  // Appends the view; no duplicate check, no limit.
  void registerView(const RCTVideo* newInstance);
  // Removes the first entry that is this very view; nothing when it is not listed.
  void unregisterView(const RCTVideo* newInstance);
  // Appends the plugin; registering one twice makes it hear every event twice.
  void registerPlugin(std::shared_ptr<KavriPlugin> plugin);

  void onInstanceCreated(const std::string& id, const std::any& player) override;
  void onInstanceRemoved(const std::string& id, const std::any& player) override;

  // The live views in creation order. Views are listed by identity: the registry holds no
  // reference, and a view takes itself out in its destructor.
  const std::vector<const RCTVideo*>& instanceList() const { return instanceList_; }
  const std::vector<std::shared_ptr<KavriPlugin>>& pluginList() const { return pluginList_; }

 private:
  KavriManager() = default;
  std::vector<const RCTVideo*> instanceList_;
  std::vector<std::shared_ptr<KavriPlugin>> pluginList_;
};
