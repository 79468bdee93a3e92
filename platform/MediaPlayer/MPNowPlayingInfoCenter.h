#pragma once

#include <cstddef>
#include <functional>
#include <optional>

#include "platform/MediaPlayer/MPNowPlayingInfoKeys.h"

// What the system shows as playing now (the remote's info panel, the control centre).
// The application writes the whole map at once; reading answers the last map written.
// Main queue only.
class MPNowPlayingInfoCenter {
 public:
  static MPNowPlayingInfoCenter& defaultCenter();

  MPNowPlayingInfoCenter(const MPNowPlayingInfoCenter&) = delete;
  MPNowPlayingInfoCenter& operator=(const MPNowPlayingInfoCenter&) = delete;

  // Absent until the application publishes something, or after it publishes nothing.
  const std::optional<MPNowPlayingInfo>& nowPlayingInfo() const { return info_; }
  void setNowPlayingInfo(std::optional<MPNowPlayingInfo> info);

  // The system's side of the centre (the desktop's media controls) hears every write,
  // after it is stored. One listener; an empty function removes it.
  void setPublishListener(std::function<void()> listener) { listener_ = std::move(listener); }

  // How many times the information was written; lets tests see that a refresh happened.
  std::size_t publishCount() const { return publishCount_; }
  // Back to launch: nothing published, nothing counted.
  static void resetForTesting();

 private:
  MPNowPlayingInfoCenter() = default;
  std::optional<MPNowPlayingInfo> info_;
  std::size_t publishCount_ = 0;
  std::function<void()> listener_;
};
