#pragma once

#include <functional>
#include <optional>
#include <string>

#include <mpv/client.h>

#include "platform/AVFoundation/AVPlayerItem.h"

// What the item's outputs hear from the playback: the text on screen, to its legible
// outputs, and what a stream announces as playing (an ICY title), to its metadata outputs.
// Text is delivered as it changes (the same text twice is told once); text mpv showed
// before the item was ready (the first cue of a paused item, say) is kept and delivered once
// the item plays, unless newer text came first. `now` (the item's time) is asked only when
// something is delivered. Main queue only, like the playback that owns it.
class MpvItemOutputs {
 public:
  void deliverText(AVPlayerItem& item, const std::string& text, bool loaded,
                   const std::function<CMTime()>& now);
  // The text kept from before the item was ready; absent when none is due.
  std::optional<std::string> takeTextBeforeReady() {
    return std::exchange(textBeforeReady_, std::nullopt);
  }
  // mpv's "metadata" of a network source.
  void deliverMetadata(AVPlayerItem& item, const mpv_node& map, const std::function<CMTime()>& now);

 private:
  std::string shownText_;
  std::optional<std::string> textBeforeReady_;
  std::optional<std::string> streamTitle_;
};
