#pragma once

#include <any>
#include <string>

// Native code that wants to follow every player the component makes. Called on the main
// queue. `player` holds the view's AVPlayer as a std::shared_ptr<AVPlayer>, or nothing when
// the view never made one.
class KavriPlugin {
 public:
  virtual ~KavriPlugin() = default;
  // A view made its first player.
  virtual void onInstanceCreated(const std::string& id, const std::any& player) = 0;
  // A view was torn down, with the player it still had (or none).
  virtual void onInstanceRemoved(const std::string& id, const std::any& player) = 0;
};
