/*
 * Turns selection criteria, seek requests and audio settings given as plain strings and numbers
 * into calls on the platform player, its current item and the shared audio session. Selection runs
 * in two steps: a criteria is first reduced to a position in a list, then that position is applied
 * to the item. Media selection groups go through chooseOption and selectInGroup, whether the group
 * was awaited or read at once; sideloaded subtitles go through chooseTextTrack and enable or
 * disable item tracks directly. No state is kept between calls, and the player's current item is
 * read afresh by each selection.
 */
#include "ios/Video/Features/RCTPlayerOperations.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "platform/AVFAudio/AVAudioSession.h"
#include "platform/AVFoundation/AVAsyncLoading.h"
#include "platform/AVFoundation/AVPlayer.h"
#include "platform/AVFoundation/AVPlayerItem.h"
#include "platform/Foundation/Diagnostics.h"

namespace {

// 2^63 as a float: a tolerance must be smaller than this to fit an int64.
constexpr float kToleranceLimit = 9.2233720368547758e18F;

// What a criteria asks of a group of `count` choices, as a position or nothing.
struct Choice {
  // True leaves the choice to the item, and position is then ignored. False with no position
  // clears the selection, which is what a default Choice means.
  bool automatic = false;
  std::optional<std::size_t> position;
};

// The position that an "index" criteria names among `count` choices.
std::optional<std::size_t> indexChoice(const SelectedTrackCriteria& criteria, std::size_t count) {
  const auto index = RCTPlayerOperations::parseIndex(criteria.value);
  // With 3 choices, "2" gives position 2, while "3", "-1" and "two" give nothing. Callers
  // subscript with the result unchecked, so this range test is what keeps them inside the list.
  if (!index || *index < 0 || static_cast<unsigned long long>(*index) >= count) return std::nullopt;
  return static_cast<std::size_t>(*index);
}

// The title of an option: the text of its first common metadata item.
std::optional<std::string> optionTitle(const AVMediaSelectionOption& option) {
  if (option.commonMetadata().empty() || !option.commonMetadata().front()) return std::nullopt;
  return option.commonMetadata().front()->stringValue();
}

// Linear search in list order, so among duplicates the earliest wins. The comparison is between
// optionals: an absent value equals an absent key, and a title criteria without a value therefore
// picks the first option that has no title.
template <class List, class Key>
std::optional<std::size_t> firstMatch(const List& list, const std::optional<std::string>& value,
                                      Key key) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (key(list[i]) == value) return i;
  }
  return std::nullopt;
}

Choice chooseOption(const std::optional<SelectedTrackCriteria>& criteria,
                    const std::vector<std::shared_ptr<AVMediaSelectionOption>>& options) {
  if (!criteria) return {true, std::nullopt};
  const auto& type = criteria->type;
  // "disabled" must be told apart from an unknown type: it clears the selection, whereas the
  // fallback at the end hands the choice back to the item.
  if (type == "disabled") return {};
  if (type == "language") {
    return {false, firstMatch(options, criteria->value,
                              [](const auto& o) { return o->extendedLanguageTag(); })};
  }
  if (type == "title") {
    return {false,
            firstMatch(options, criteria->value, [](const auto& o) { return optionTitle(*o); })};
  }
  if (type == "index") return {false, indexChoice(*criteria, options.size())};
  return {true, std::nullopt};
}

// Applies what `criteria` picks from `group` to `item`; nothing without either.
void selectInGroup(const std::shared_ptr<AVPlayerItem>& item,
                   const std::shared_ptr<AVMediaSelectionGroup>& group,
                   const std::optional<SelectedTrackCriteria>& criteria) {
  if (!item || !group) return;
  const Choice choice = chooseOption(criteria, group->options());
  if (choice.automatic) {
    item->selectMediaOptionAutomaticallyInMediaSelectionGroup(group);
  } else {
    // A null option deselects whatever the group had selected. The position was found in this same
    // group's options, so it is a valid subscript.
    item->selectMediaOption(choice.position ? group->options()[*choice.position] : nullptr, group);
  }
}

// The result is a position in `textTracks`, not in the item's tracks; setSideloadedText adds the
// offset of the first legible track. Unlike chooseOption there is no automatic outcome: no
// criteria or an unknown type shows nothing.
std::optional<std::size_t> chooseTextTrack(const std::optional<SelectedTrackCriteria>& criteria,
                                           const std::vector<TextTrack>& textTracks) {
  if (!criteria) return std::nullopt;
  const auto& type = criteria->type;
  // Text track fields are never absent, so an absent value matches nothing.
  if (type == "language") {
    return firstMatch(textTracks, criteria->value,
                      [](const TextTrack& t) { return std::optional<std::string>(t.language); });
  }
  if (type == "title") {
    return firstMatch(textTracks, criteria->value,
                      [](const TextTrack& t) { return std::optional<std::string>(t.title); });
  }
  if (type == "index") return indexChoice(*criteria, textTracks.size());
  return std::nullopt;  // "disabled", "system" and anything else: none shown
}

void reportAudioSessionFailure(const std::string& message, const NSErrorPtr& error) {
  const std::string description = error ? error->description() : std::string("nil");
  printLine(quotedDebugForm(message + description + "."));
}

}  // namespace

std::optional<long long> RCTPlayerOperations::parseIndex(const std::optional<std::string>& text) {
  if (!text || text->empty()) return std::nullopt;
  const char* first = text->data();
  const char* last = first + text->size();
  // from_chars takes a minus sign but no plus sign; a lone sign is not a number.
  const bool plus = *first == '+';
  if (plus) ++first;
  // Once the plus is skipped, "+-2" would otherwise be read as -2. This also stops a lone "+",
  // while a lone "-" is refused by from_chars itself.
  if (first == last || (plus && *first == '-')) return std::nullopt;
  long long result = 0;
  const auto [end, error] = std::from_chars(first, last, result);
  // The error covers text without digits and values beyond 64 bits; the end test refuses trailing
  // characters, so "7a" is not taken as 7.
  if (error != std::errc() || end != last) return std::nullopt;
  return result;
}

bool RCTPlayerOperations::acceptsSeek(float seekTime, float seekTolerance) {
  // The tolerance counts in whole milliseconds, its fraction dropped toward zero: only what
  // is still negative after that (-1 ms or less) is refused; -0.5 ms is an exact seek.
  return std::isfinite(seekTime) && std::isfinite(seekTolerance) &&
         std::trunc(seekTolerance) >= 0 && seekTolerance < kToleranceLimit;
}

bool RCTPlayerOperations::seek(const std::shared_ptr<AVPlayer>& player,
                               const std::shared_ptr<AVPlayerItem>& playerItem, bool paused,
                               float seekTime, float seekTolerance,
                               std::function<void(bool)> completion) {
  assertMainQueue();
  if (!player || !playerItem || !acceptsSeek(seekTime, seekTolerance)) {
    return false;
  }
  const CMTime target = CMTimeMakeWithSeconds(seekTime, 1000);
  // The cast is defined only because acceptsSeek has already bounded the value. A tolerance of
  // 250.9 becomes 250/1000 of a second, and -0.5 becomes 0.
  const CMTime tolerance = CMTimeMake(static_cast<CMTimeValue>(seekTolerance), 1000);
  // Compared before the pause below, so a seek that has nowhere to go does not interrupt playback.
  if (CMTimeCompare(playerItem->currentTime(), target) == 0) return true;
  if (!paused) player->pause();
  player->seekToTime(target, tolerance, tolerance,
                     [completion = std::move(completion)](bool finished) {
                       // Calling an empty std::function throws, so a caller may pass none.
                       if (completion) completion(finished);
                     });
  return true;
}

void RCTPlayerOperations::setSideloadedText(const std::shared_ptr<AVPlayer>& player,
                                            const std::vector<TextTrack>& textTracks,
                                            const std::optional<SelectedTrackCriteria>& criteria) {
  assertMainQueue();
  const auto item = player ? player->currentItem.get() : nullptr;
  if (!item) return;
  // Both loops work on this one list, which keeps the index found by the first valid in the
  // second.
  const auto tracks = item->tracks.get();
  std::optional<std::size_t> firstTextIndex;
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    const auto& assetTrack = tracks[i] ? tracks[i]->assetTrack() : nullptr;
    if (assetTrack && assetTrack->hasMediaCharacteristic(AVMediaCharacteristicLegible)) {
      firstTextIndex = i;
      break;
    }
  }
  // Without a legible track there is no subtitle to show or hide: the video and audio
  // tracks are not ours to switch off.
  if (!firstTextIndex) return;
  const auto selected = chooseTextTrack(criteria, textTracks);
  for (std::size_t i = *firstTextIndex; i < tracks.size(); ++i) {
    if (!tracks[i]) continue;
    // With the first legible track at 2 and position 1 selected, track 3 is enabled and 2, 4 and
    // later ones are disabled. With nothing selected, all of them are disabled. A null entry is
    // skipped but still counts as a position.
    tracks[i]->setEnabled(selected && i == *firstTextIndex + *selected);
  }
}

// The parameters are taken by value because the coroutine uses them after suspending, when
// references to the caller's variables could be dangling.
Task<void> RCTPlayerOperations::setMediaSelectionTrackForCharacteristic(
    std::shared_ptr<AVPlayer> player, AVMediaCharacteristic characteristic,
    std::optional<SelectedTrackCriteria> criteria) {
  if (!player) co_return;
  const auto item = player->currentItem.get();
  const auto asset = item ? item->asset() : nullptr;
  if (!asset) co_return;
  const auto loaded =
      co_await awaitMediaSelectionGroupForMediaCharacteristic(asset, characteristic);
  if (loaded.error || !loaded.value) co_return;
  // The item may have changed while the group loaded: the choice goes to the current one.
  selectInGroup(player->currentItem.get(), loaded.value, criteria);
}

void RCTPlayerOperations::selectMediaSelectionTrackForCharacteristic(
    const std::shared_ptr<AVPlayer>& player, const AVMediaCharacteristic& characteristic,
    const std::optional<SelectedTrackCriteria>& criteria) {
  assertMainQueue();
  const auto item = player ? player->currentItem.get() : nullptr;
  const auto asset = item ? item->asset() : nullptr;
  if (!asset || !asset->isLoaded() || asset->loadError()) return;
  // A missing group comes back null and is ignored by selectInGroup.
  selectInGroup(item, asset->mediaSelectionGroupForMediaCharacteristic(characteristic), criteria);
}

void RCTPlayerOperations::configureAudio(const std::string& ignoreSilentSwitch,
                                         const std::string& mixWithOthers,
                                         const std::string& audioOutput) {
  assertMainQueue();
  auto session = AVAudioSession::sharedInstance();
  // Category and options are worked out separately and left absent when their string is not
  // recognised, so the branches below can tell "not asked for" from a real value. The audio output
  // matters only with "ignore".
  std::optional<AVAudioSessionCategory> category;
  if (ignoreSilentSwitch == "ignore") {
    category = audioOutput == "earpiece" ? AVAudioSessionCategoryPlayAndRecord
                                         : AVAudioSessionCategoryPlayback;
  } else if (ignoreSilentSwitch == "obey") {
    category = AVAudioSessionCategoryAmbient;
  }
  std::optional<AVAudioSessionCategoryOptions> options;
  if (mixWithOthers == "mix") {
    options = AVAudioSessionCategoryOptionMixWithOthers;
  } else if (mixWithOthers == "duck") {
    options = AVAudioSessionCategoryOptionDuckOthers;
  }

  NSErrorPtr error;
  if (category && options) {
    if (!session->setCategory(*category, *options, &error)) {
      reportAudioSessionFailure(
          "[RCTPlayerOperations] Problem setting up AVAudioSession category and options. "
          "Error: ",
          error);
    }
  } else if (category) {
    if (!session->setCategory(*category, &error)) {
      reportAudioSessionFailure(
          "[RCTPlayerOperations] Problem setting up AVAudioSession category. Error: ", error);
    }
  } else if (options) {
    // Options can only be passed along with a category here, so the session's present one is read
    // and handed back unchanged.
    const AVAudioSessionCategory current = session->category();
    if (!session->setCategory(current, *options, &error)) {
      reportAudioSessionFailure(
          "[RCTPlayerOperations] Problem setting up AVAudioSession options. Error: ", error);
    }
  }
}
