/*
 * Answers probes from tables built here while playback goes to a real MpvPlayback, so player tests
 * do not depend on the probing code. probe() picks a table by comparing the asset's path with the
 * test media, and the helpers above it build the tracks first, then the selection options that
 * refer to them by track ID. Probe and export results are posted to the main queue, so a caller's
 * callback never runs inside its own call.
 */
#include "tests/platform/engine/real/HandProbedEngine.h"

#include "platform/AVFoundation/AVURLAsset.h"
#include "platform/core/Dispatch.h"
#include "platform/engine/real/mpv/MpvPlayback.h"
#include "tests/platform/engine/real/RealTestMedia.h"

namespace {

std::shared_ptr<AVAssetTrack> track(const std::shared_ptr<AVAsset>& asset, CMPersistentTrackID id,
                                    const AVMediaType& type, CMTime duration,
                                    std::optional<std::string> language, CGSize size = {}) {
  AVAssetTrack::Description description;
  description.trackID = id;
  description.mediaType = type;
  description.timeRange = CMTimeRangeMake(kCMTimeZero, duration);
  description.naturalSize = size;
  // One string fills both language fields; the video track passes nullopt and has neither.
  description.languageCode = language;
  description.extendedLanguageTag = language;
  return AVAssetTrack::make(std::move(description), asset);
}

std::shared_ptr<AVMediaSelectionOption> option(const std::shared_ptr<AVAssetTrack>& track,
                                               const AVMediaCharacteristic& characteristic) {
  AVMediaSelectionOption::Description description;
  description.mediaType = track->mediaType();
  description.extendedLanguageTag = track->extendedLanguageTag();
  description.displayName = track->extendedLanguageTag().value_or("Unknown language");
  description.mediaCharacteristics = {characteristic};
  // The ID ties the option to its track: choosing the "fra" option leads back to track 3.
  description.trackID = track->trackID();
  return AVMediaSelectionOption::make(std::move(description));
}

AVAssetContents clipContents(const std::shared_ptr<AVAsset>& asset) {
  const auto& media = RealTestMedia::get();
  AVAssetContents contents;
  contents.duration = CMTimeMakeWithSeconds(RealTestMedia::kClipSeconds, 1000);
  auto video = track(asset, 1, AVMediaTypeVideo, contents.duration, std::nullopt,
                     CGSize{media.kWidth, media.kHeight});
  auto english = track(asset, 2, AVMediaTypeAudio, contents.duration, "eng");
  auto french = track(asset, 3, AVMediaTypeAudio, contents.duration, "fra");
  auto subtitle = track(asset, 4, AVMediaTypeText, contents.duration, "eng");
  contents.tracks = {video, english, french, subtitle};
  // Kept in a variable because the group takes this same object twice, in its list and as its last
  // argument; a second call to option() would make a separate object.
  auto englishOption = option(english, AVMediaCharacteristicAudible);
  contents.mediaSelectionGroups[AVMediaCharacteristicAudible] = AVMediaSelectionGroup::make(
      {englishOption, option(french, AVMediaCharacteristicAudible)}, false, englishOption);
  contents.mediaSelectionGroups[AVMediaCharacteristicLegible] =
      AVMediaSelectionGroup::make({option(subtitle, AVMediaCharacteristicLegible)}, true, nullptr);
  return contents;
}

AVAssetContents subtitleContents(const std::shared_ptr<AVAsset>& asset) {
  AVAssetContents contents;
  // At a timescale of 1000 the time counts milliseconds, so 3 seconds is stored as 3000/1000.
  contents.duration = CMTimeMakeWithSeconds(3, 1000);
  contents.tracks = {track(asset, 1, AVMediaTypeText, contents.duration, "en")};
  return contents;
}

}  // namespace

std::shared_ptr<HandProbedEngine> HandProbedEngine::install(RealEngineSettings settings) {
  auto engine = std::make_shared<HandProbedEngine>(settings);
  // Replaces the engine for the whole process; nothing here puts the former one back.
  MediaEngine::setCurrent(engine);
  return engine;
}

void HandProbedEngine::probe(const std::shared_ptr<AVURLAsset>& asset,
                             std::function<void(AVAssetContents, NSErrorPtr)> done) {
  const auto& media = RealTestMedia::get();
  // A URL that is not a file URL gets an empty path and ends up, like an unknown file, with
  // default contents. That is still a success: `done` gets a null error in every case.
  const std::string path = asset->URL().isFileURL() ? asset->URL().path() : std::string();
  AVAssetContents contents;
  if (path == media.clip) contents = clipContents(asset);
  if (path == media.sideloadedVtt) contents = subtitleContents(asset);
  // The lambda is mutable so that the contents can be moved out to `done`; in a const lambda the
  // move would turn into a copy.
  DispatchQueue::main().async([done = std::move(done), contents = std::move(contents)]() mutable {
    done(std::move(contents), nullptr);
  });
}

std::unique_ptr<MediaPlayback> HandProbedEngine::createPlayback(
    const std::shared_ptr<AVPlayerItem>& item) {
  return std::make_unique<MpvPlayback>(item, settings_);
}

void HandProbedEngine::exportAsset(const MediaExportRequest&, std::function<bool()>,
                                   std::function<void(MediaExportOutcome, NSErrorPtr)> done) {
  // The request and the cancel check are ignored: the outcome is Failed whatever was asked.
  DispatchQueue::main().async([done = std::move(done)] {
    done(MediaExportOutcome::Failed,
         NSError::make("AVFoundationErrorDomain", -11800, "This test engine does not export"));
  });
}
