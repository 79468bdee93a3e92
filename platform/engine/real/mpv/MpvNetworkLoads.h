#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Foundation/NSError.h"
#include "platform/engine/real/mpv/MpvSource.h"

class HttpLayerLoad;

// The HTTP layer's loads an item's network source is read through: the media's (its failures
// and the playlists it passed on reported to the playback) and those of its network subtitle
// files. mpv is given the layer's URLs instead of the source's, so the layer applies every
// request's rules and sees what fails. A load answers while it lives; the layer's threads may
// still serve it after its owner goes (to a core stopping in the background), so the owner
// forgets the handlers first. Main queue only, but for the handlers' posting.
class MpvNetworkLoads {
 public:
  struct Handlers {
    // On the main queue, while `alive` holds.
    std::function<void(NSErrorPtr)> failed;
    std::function<void(const std::string& url, const std::string& text)> playlistRead;
  };

  // Opens the loads of `source`'s network parts; `location` and `subtitleFiles` (mpv's) become
  // the layer's URLs for them.
  void open(const MpvSource& source, std::string& location, std::vector<std::string>& subtitleFiles,
            const std::weak_ptr<bool>& alive, Handlers handlers);
  // No handler is called once this returns.
  void forgetHandlers();

  // The media's load; null for a source that is not on the network.
  const std::shared_ptr<HttpLayerLoad>& media() const { return media_; }
  // The layer's first failure of the media's load (null while none).
  NSErrorPtr failure() const;
  bool failedOnSource() const;
  // The bit rate the layer measured so far (0 before any byte, and without a load).
  double observedBitrate() const;
  // The bytes of the media's load received so far (0 without a load).
  std::uint64_t bytesReceived() const;
  // The URL of the media's load for `url` (`url` itself without a load).
  std::string localURLFor(const std::string& url) const;

 private:
  std::shared_ptr<HttpLayerLoad> media_;
  std::vector<std::shared_ptr<HttpLayerLoad>> subtitles_;
};
