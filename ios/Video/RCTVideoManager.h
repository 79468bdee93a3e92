#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "host/ScriptRuntime.h"

class RCTVideo;

// The door between the script runtime and the video component: makes one RCTVideo per
// video element, declares the element's properties, events and commands, and carries each
// command to the view of its view tag. Registered at program load with an empty module
// name (element "RCTVideo", command module "VideoManager"). Holds no state of its own.
//
// Commands arrive on a queue of the runtime and are moved to the main queue, one work
// item each, run in the order they arrived. A command whose tag names no RCTVideo (or
// that arrives once the manager or the runtime is gone) changes nothing; its promise, if
// it has one, is still settled (see save and getCurrentPosition).
class RCTVideoManager : public ViewManager, public std::enable_shared_from_this<RCTVideoManager> {
 public:
  using Action = std::function<void(const std::shared_ptr<RCTVideo>& view)>;

  bool requiresMainQueueSetup() const override { return true; }
  std::shared_ptr<UIView> view() override;
  std::vector<PropDeclaration> propConfig() const override;
  std::vector<EventDeclaration> eventConfig() const override;
  std::vector<MethodDeclaration> methodsToExport() override;

  // Commands; any thread. The view tag comes first.
  void seekCmd(ViewTag viewTag, double time, double tolerance);
  void setPlayerPauseStateCmd(ViewTag viewTag, bool paused);
  void setVolumeCmd(ViewTag viewTag, float volume);
  void setFullScreenCmd(ViewTag viewTag, bool fullscreen);
  // With no player view for the tag: rejects with "ERROR_ASSET_NIL", as for a view that
  // has no item.
  void save(ViewTag viewTag, const OptionalValue& options, PromiseResolve resolve,
            PromiseReject reject);
  // With no player view for the tag: rejects with "PLAYER_NOT_AVAILABLE".
  void getCurrentPosition(ViewTag viewTag, PromiseResolve resolve, PromiseReject reject);

  // Queues `action` on the main queue and returns at once; there it runs with the RCTVideo
  // of `viewTag`, or with null when there is none (then the log warns, naming the command
  // and the tag).
  void performOnVideoView(ViewTag viewTag, const char* command, Action action);
};
