/*
 * Plays the part of the media system from a catalog of described media, so no network or decoder
 * is involved. A probe looks the asset's URL up, builds tracks and selection groups from the
 * entry, and answers later through the main queue. Creating a playback copies the matching entry
 * into a SimPlayback, which the injection methods then find again through the item. Stalls and
 * buffering changes go first to that playback and then to the item's reports, so both tell the
 * same story.
 */
#include "platform/engine/sim/SimulatedEngine.h"

#include "platform/AVFoundation/AVMutableComposition.h"
#include "platform/AVFoundation/AVMutableCompositionTrack.h"
#include "platform/AVFoundation/AVURLAsset.h"
#include "platform/core/Dispatch.h"
#include "platform/engine/sim/SimPlayback.h"

namespace {

// As a timescale this keeps fractions of a second exact to the nanosecond: 1.5 seconds becomes
// 1500000000/1000000000. It still fits a 32-bit CMTimeScale.
constexpr CMTimeScale kNanosPerSecond = 1000000000;

// Builds one option per track, in track order. No tracks gives null rather than an empty group,
// and contentsFor then adds no entry for that characteristic.
std::shared_ptr<AVMediaSelectionGroup> makeGroup(
    const std::vector<std::pair<const SimTrack*, std::shared_ptr<AVAssetTrack>>>& tracks,
    bool legible) {
  if (tracks.empty()) return nullptr;
  std::vector<std::shared_ptr<AVMediaSelectionOption>> options;
  std::shared_ptr<AVMediaSelectionOption> defaultOption;
  for (const auto& [simTrack, assetTrack] : tracks) {
    AVMediaSelectionOption::Description description;
    description.mediaType = simTrack->mediaType;
    description.extendedLanguageTag = simTrack->language;
    // The shown name falls back from name to language to a fixed text, but the title metadata
    // below is added for a real name only. A track with no name and language "fr" shows as "fr"
    // and has no title.
    description.displayName =
        !simTrack->name.empty() ? simTrack->name : simTrack->language.value_or("Unknown language");
    if (!simTrack->name.empty()) {
      description.commonMetadata.push_back(
          AVMetadataItem::make(AVMetadataCommonIdentifierTitle, simTrack->name));
    }
    description.mediaCharacteristics.push_back(legible ? AVMediaCharacteristicLegible
                                                       : AVMediaCharacteristicAudible);
    description.trackID = assetTrack->trackID();
    auto option = AVMediaSelectionOption::make(std::move(description));
    // The first track marked as default wins; later marks are ignored.
    if (simTrack->isDefault && !defaultOption) defaultOption = option;
    options.push_back(std::move(option));
  }
  // Audio always plays something; subtitles are off unless a track says otherwise.
  if (!defaultOption && !legible) defaultOption = options.front();
  return AVMediaSelectionGroup::make(std::move(options), legible, defaultOption);
}

AVAssetContents contentsFor(const SimMedia& media, const std::shared_ptr<AVAsset>& asset) {
  AVAssetContents contents;
  contents.duration = media.duration() ? CMTimeMakeWithSeconds(*media.duration(), kNanosPerSecond)
                                       : kCMTimeIndefinite;
  contents.commonMetadata = media.commonMetadata();
  contents.exportable = media.exportable();
  std::vector<std::pair<const SimTrack*, std::shared_ptr<AVAssetTrack>>> audible;
  std::vector<std::pair<const SimTrack*, std::shared_ptr<AVAssetTrack>>> legible;
  // IDs follow the order of the media's tracks, starting at 1 because 0 is AVFoundation's invalid
  // track ID. Probing the same entry again therefore gives the same IDs.
  CMPersistentTrackID nextID = 1;
  for (const auto& simTrack : media.tracks()) {
    // The lists below keep a bare pointer to this copy, so they rely on the track stored beside it
    // holding engineData until the groups are built.
    auto data = std::make_shared<const SimTrack>(simTrack);
    AVAssetTrack::Description description;
    description.trackID = nextID++;
    description.mediaType = simTrack.mediaType;
    description.timeRange = CMTimeRangeMake(kCMTimeZero, contents.duration);
    description.naturalSize = simTrack.size;
    description.languageCode = simTrack.language;
    description.extendedLanguageTag = simTrack.language;
    description.engineData = data;
    auto track = AVAssetTrack::make(std::move(description), asset);
    const auto characteristic = AVMediaCharacteristicForMediaType(simTrack.mediaType);
    if (characteristic == AVMediaCharacteristicAudible) audible.emplace_back(data.get(), track);
    if (characteristic == AVMediaCharacteristicLegible) legible.emplace_back(data.get(), track);
    contents.tracks.push_back(std::move(track));
  }
  // Media can have audio and text tracks and still offer no selection groups; the tracks
  // themselves are listed either way.
  if (media.selectionGroups()) {
    if (auto group = makeGroup(audible, false)) {
      contents.mediaSelectionGroups[AVMediaCharacteristicAudible] = group;
    }
    if (auto group = makeGroup(legible, true)) {
      contents.mediaSelectionGroups[AVMediaCharacteristicLegible] = group;
    }
  }
  return contents;
}

}  // namespace

std::shared_ptr<SimulatedEngine> SimulatedEngine::install() {
  auto engine = std::make_shared<SimulatedEngine>();
  MediaEngine::setCurrent(engine);
  return engine;
}

// Adding a URL again replaces its media in place. Playbacks already created keep the copy they
// were given, while pointers from media() show the new entry.
void SimulatedEngine::add(const std::string& url, SimMedia media) {
  catalog_.insert_or_assign(url, std::move(media));
}

const SimMedia* SimulatedEngine::media(const std::string& url) const {
  auto it = catalog_.find(url);
  return it == catalog_.end() ? nullptr : &it->second;
}

// Uses find, since indexing the map would insert a zero entry and is not possible in a const
// method.
int SimulatedEngine::probeCount(const std::string& url) const {
  auto it = probes_.find(url);
  return it == probes_.end() ? 0 : it->second;
}

void SimulatedEngine::probe(const std::shared_ptr<AVURLAsset>& asset,
                            std::function<void(AVAssetContents, NSErrorPtr)> done) {
  const std::string url = asset->URL().absoluteString();
  // Counted before the lookup, so probes of unknown URLs and of failing media count too.
  ++probes_[url];
  const SimMedia* found = media(url);
  AVAssetContents contents;
  NSErrorPtr error;
  Duration delay{0};
  if (!found) {
    error =
        NSError::make("NSURLErrorDomain", -1100, "The requested URL was not found on this server.");
  } else {
    // A configured failure also waits for the load delay; an unknown URL keeps the delay of 0.
    delay = found->loadDelay();
    if (const auto& failure = found->failure()) {
      error = NSError::make(failure->domain, failure->code, failure->description, failure->reason);
    } else {
      contents = contentsFor(*found, asset);
    }
  }
  // The answer is settled now and only its delivery waits, so replacing the media during the delay
  // does not change it. The lambda is mutable because it moves the contents out to the callback.
  DispatchQueue::main().asyncAfter(delay, [done = std::move(done), contents = std::move(contents),
                                           error]() mutable { done(std::move(contents), error); });
}

// Tries the video tracks before the audio tracks and looks at the first segment of each. A track
// that is empty, or whose first segment comes from no catalogued URL asset, is passed over: with
// an unknown picture source and a known sound source, the sound's media is returned.
const SimMedia* SimulatedEngine::compositionSource(const AVAsset& asset) const {
  const auto* composition = dynamic_cast<const AVMutableComposition*>(&asset);
  if (!composition) return nullptr;
  for (const auto& type : {AVMediaTypeVideo, AVMediaTypeAudio}) {
    for (const auto& track : composition->tracksWithMediaType(type)) {
      const auto* compositionTrack = dynamic_cast<const AVMutableCompositionTrack*>(track.get());
      if (!compositionTrack || compositionTrack->segments().empty()) continue;
      const auto source =
          std::dynamic_pointer_cast<AVURLAsset>(compositionTrack->segments().front().sourceAsset);
      if (!source) continue;
      if (const SimMedia* found = media(source->URL().absoluteString())) return found;
    }
  }
  return nullptr;
}

std::unique_ptr<MediaPlayback> SimulatedEngine::createPlayback(
    const std::shared_ptr<AVPlayerItem>& item) {
  // Stays a default SimMedia when nothing matches, so an item with an uncatalogued asset still
  // gets a playback.
  SimMedia description;
  if (auto urlAsset = std::dynamic_pointer_cast<AVURLAsset>(item->asset())) {
    if (const SimMedia* found = media(urlAsset->URL().absoluteString())) description = *found;
  } else if (const SimMedia* found = compositionSource(*item->asset())) {
    // A composition plays as the media its picture (or sound) comes from: that media's
    // keyframes, seek delay, reverse playback and failures; the composition's own tracks
    // (sideloaded text among them) still say what is shown.
    description = *found;
  }
  // The playback gets a weak reference, so it does not keep the engine alive.
  return std::make_unique<SimPlayback>(weak_from_this(), item, std::move(description));
}

// Null for a null item, an item without a playback, or a playback of another type; callers must
// check.
SimPlayback* SimulatedEngine::playbackOf(const std::shared_ptr<AVPlayerItem>& item) {
  return item ? dynamic_cast<SimPlayback*>(item->playback()) : nullptr;
}

void SimulatedEngine::stall(const std::shared_ptr<AVPlayerItem>& item) {
  assertMainQueue();
  auto* playback = playbackOf(item);
  if (!playback) return;
  // Time stops before the item reports anything, so code reacting to the reports finds the
  // playback already stalled.
  playback->setStalled(true);
  item->reportBuffering(true, false);
  item->reportPlaybackStalled();
}

void SimulatedEngine::resume(const std::shared_ptr<AVPlayerItem>& item) {
  setBuffering(item, false, true);
}

void SimulatedEngine::setBuffering(const std::shared_ptr<AVPlayerItem>& item, bool bufferEmpty,
                                   bool likelyToKeepUp) {
  assertMainQueue();
  auto* playback = playbackOf(item);
  if (!playback) return;
  // Only bufferEmpty decides whether time runs. With both flags false, the item reports that it
  // may not keep up but goes on playing.
  playback->setStalled(bufferEmpty);
  item->reportBuffering(bufferEmpty, likelyToKeepUp);
}

void SimulatedEngine::setExternalPlaybackActive(const std::shared_ptr<AVPlayer>& player,
                                                bool active) {
  assertMainQueue();
  player->externalPlaybackActive = active;
}

void SimulatedEngine::setReadyForDisplay(const std::shared_ptr<AVPlayer>& player, bool ready) {
  assertMainQueue();
  player->readyForDisplay = ready;
}

// The error is reported even when the item has no playback to stop, unlike stall(), which then
// does nothing.
void SimulatedEngine::failToPlayToEnd(const std::shared_ptr<AVPlayerItem>& item, NSErrorPtr error) {
  assertMainQueue();
  if (auto* playback = playbackOf(item)) playback->stopAfterFailure();
  item->reportFailedToPlayToEndTime(std::move(error));
}

void SimulatedEngine::addAccessLogEvent(const std::shared_ptr<AVPlayerItem>& item,
                                        AVPlayerItemAccessLogEvent event) {
  assertMainQueue();
  item->reportAccessLogEvent(std::move(event));
}

// Replaces the whole list; ranges set earlier are not merged in.
void SimulatedEngine::setLoadedTimeRanges(const std::shared_ptr<AVPlayerItem>& item,
                                          std::vector<CMTimeRange> ranges) {
  item->loadedTimeRanges = std::move(ranges);
}

void SimulatedEngine::setSeekableTimeRanges(const std::shared_ptr<AVPlayerItem>& item,
                                            std::vector<CMTimeRange> ranges) {
  item->seekableTimeRanges = std::move(ranges);
}

// Gives 0 when there is no playback, so 0 alone does not prove that the item is muted.
float SimulatedEngine::playbackVolume(const std::shared_ptr<AVPlayerItem>& item) const {
  auto* playback = playbackOf(item);
  return playback ? playback->volume() : 0.0F;
}
