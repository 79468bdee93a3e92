/*
 * Passes what mpv reports on to the item's outputs, picking by dynamic cast those that take each
 * kind. Text is held, dropped as a repeat or delivered; a stream title goes out when it changes.
 * The members remember what went before, so what a call does depends on the earlier ones.
 */
#include "platform/engine/real/mpv/MpvItemOutputs.h"

#include <memory>
#include <vector>

#include "platform/AVFoundation/AVPlayerItemLegibleOutput.h"
#include "platform/AVFoundation/AVPlayerItemMetadataOutput.h"
#include "platform/engine/real/mpv/MpvNode.h"

void MpvItemOutputs::deliverText(AVPlayerItem& item, const std::string& text, bool loaded,
                                 const std::function<CMTime()>& now) {
  if (!loaded) {
    // Only the newest text is kept; an empty one counts too and replaces a cue that has gone.
    textBeforeReady_ = text;
    return;
  }
  // Text delivered since the item was ready is newer than what mpv showed before.
  textBeforeReady_.reset();
  if (text == shownText_) return;
  shownText_ = text;
  std::vector<std::shared_ptr<NSAttributedString>> strings;
  // Cleared text goes out as an empty list, not as an empty string.
  if (!text.empty()) strings.push_back(NSAttributedString::make(text));
  const CMTime at = now();
  for (const auto& output : item.outputs()) {
    if (auto legible = std::dynamic_pointer_cast<AVPlayerItemLegibleOutput>(output)) {
      legible->deliver(strings, at);
    }
  }
}

void MpvItemOutputs::deliverMetadata(AVPlayerItem& item, const mpv_node& map,
                                     const std::function<CMTime()>& now) {
  // Streams announce what is playing now (an ICY title); the file's own tags are not timed.
  const mpv_node* title = MpvNode::mapValue(map, "icy-title");
  if (!title || title->format != MPV_FORMAT_STRING) return;
  const std::string text = title->u.string;
  // An empty title leaves streamTitle_ alone, so "A", "", "A" is delivered once.
  if (text.empty() || streamTitle_ == text) return;
  streamTitle_ = text;
  auto group =
      AVTimedMetadataGroup::make({AVMetadataItem::make(AVMetadataCommonIdentifierTitle, text)},
                                 CMTimeRangeMake(now(), kCMTimeInvalid));
  for (const auto& output : item.outputs()) {
    if (auto metadata = std::dynamic_pointer_cast<AVPlayerItemMetadataOutput>(output)) {
      metadata->deliver({group}, nullptr);
    }
  }
}
