/*
 * Collects what mpv tells of an opened file and answers a pending description request from it, or
 * passes the request to the FFmpeg probe. The request, the finished reads and an MPEG-4 file's
 * track names may come in any order; answerIfReady makes the answer once those it needs are there.
 * done_ holds the request and is moved out before it is answered, so a request is answered at most
 * once. Track names are read on a global queue but stored on the main queue, where the other state
 * is used.
 */
#include "platform/engine/real/mpv/MpvAssetDescription.h"

#include <utility>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "platform/AVFoundation/AVURLAsset.h"
#include "platform/core/Dispatch.h"
#include "platform/core/RunLoop.h"
#include "platform/engine/real/ffmpeg/FfmpegProbe.h"
#include "platform/engine/real/ffmpeg/FfmpegSource.h"
#include "platform/engine/real/ffmpeg/Mpeg4TrackNames.h"
#include "platform/engine/real/mpv/MpvVariantTracks.h"

namespace {

enum FileRead : std::uint64_t {
  kReadTracks = std::uint64_t(1) << 60,
  kReadDuration,
  kReadMetadata,
  kReadFormat,
};

// The core's video streams of a master playlist are the variants mpv's reader opened, in the
// playlist's order, without their bit rates: each gets its variant's (MpvVariantTracks says
// which stream plays which variant), so that the playlist's variants take their places.
void tagVariants(FfmpegMediaDescription& media,
                 const std::vector<HlsMasterPlaylist::Variant>& variants) {
  std::vector<CGSize> sizes;
  for (const auto& variant : variants) sizes.push_back(CGSize{variant.width, variant.height});
  for (std::size_t i = 0; i < variants.size(); ++i) {
    const auto id = MpvVariantTracks::idFor(media.streams, i, sizes);
    // A variant that no opened stream plays is passed over, and a stream that no variant claims
    // keeps the bit rate it had.
    if (!id) continue;
    for (auto& stream : media.streams) {
      if (stream.kind == FfmpegMediaDescription::Stream::Kind::Video && stream.numberOfKind == *id) {
        stream.variantBitrate = variants[i].bandwidth;
      }
    }
  }
}

}  // namespace

MpvAssetDescription::MpvAssetDescription(Facts facts, Probe probe)
    : facts_(std::move(facts)),
      probe_(probe ? std::move(probe)
                   : Probe([](const std::shared_ptr<AVURLAsset>& asset, DescriptionDone done,
                              std::shared_ptr<HttpLayerLoad> load) {
                       FfmpegProbe::probe(asset, std::move(done), std::move(load));
                     })) {}

void MpvAssetDescription::leave() {
  // Without a current run loop the request is left unanswered, as the probe is not started.
  if (done_ && RunLoop::hasCurrent()) answerWithProbe();
}

std::weak_ptr<MpvAssetDescription::Describer> MpvAssetDescription::offer(
    const std::shared_ptr<AVURLAsset>& asset) {
  // The describer holds a bare `this`. This object keeps the only lasting reference and hands out
  // a weak one, so resetting describer_ is what withdraws the offer.
  describer_ = std::make_shared<Describer>([this](DescriptionDone done) {
    done_ = std::move(done);
    answerIfReady();
  });
  asset_ = asset;
  // A local file that says it is an MPEG-4 file has its track names read while mpv opens it.
  std::string extension = std::filesystem::path(localPath()).extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension == ".mp4" || extension == ".m4v" || extension == ".m4a" || extension == ".mov") {
    readTrackNames();
  }
  return describer_;
}

std::string MpvAssetDescription::localPath() const {
  auto asset = std::dynamic_pointer_cast<AVURLAsset>(asset_.lock());
  if (!asset) return {};
  const FfmpegSource source = FfmpegSource::fromAsset(*asset);
  return source.kind == FfmpegSource::Kind::File ? source.location : std::string();
}

void MpvAssetDescription::readTrackNames() {
  if (namesRead_ != NamesRead::NotAsked) return;
  const std::string path = localPath();
  if (path.empty()) {
    // No local file to read counts as read with no names, so answerIfReady never waits for a
    // network source.
    namesRead_ = NamesRead::Read;
    return;
  }
  namesRead_ = NamesRead::Reading;
  std::weak_ptr<bool> alive = alive_;
  DispatchQueue::global().async([this, alive, path] {
    auto names = Mpeg4TrackNames::readFile(path);
    DispatchQueue::main().async([this, alive, names = std::move(names)]() mutable {
      // The playback may have gone while the worker read the header: `alive` is checked before any
      // member is touched.
      if (!alive.lock()) return;
      trackNames_ = std::move(names);
      namesRead_ = NamesRead::Read;
      // Names that come before anything waits for them are just stored, and a later answerIfReady
      // finds them. Otherwise the description is answered first, and then mpv is let go on.
      if (!std::exchange(awaitingNames_, false)) return;
      answerIfReady();
      if (auto resume = std::exchange(resume_, {})) resume();
    });
  });
}

const std::vector<MpvAssetDescription::Read>& MpvAssetDescription::reads() {
  static const std::vector<Read> kReads = {{kReadTracks, "track-list", MPV_FORMAT_NODE},
                                           {kReadDuration, "duration", MPV_FORMAT_DOUBLE},
                                           {kReadMetadata, "metadata", MPV_FORMAT_NODE},
                                           {kReadFormat, "file-format", MPV_FORMAT_STRING}};
  return kReads;
}

bool MpvAssetDescription::opened(int asked) {
  // Replies count down from here: with 4 reads asked, the fourth reply makes read() return true.
  // With none asked there is no reply to wait for, so the file counts as described at once.
  readsPending_ += asked;
  return readsPending_ == 0;
}

bool MpvAssetDescription::read(std::uint64_t id, const mpv_event_property* property) {
  if (readsPending_ == 0) return false;
  // A failed or empty read still counts as a reply; otherwise one missing property would keep the
  // file from ever being described.
  const bool present = property && property->format != MPV_FORMAT_NONE && property->data;
  switch (id) {
    case kReadTracks:
      if (present) core_.readTracks(*static_cast<const mpv_node*>(property->data));
      break;
    case kReadDuration:
      core_.readDuration(present
                             ? std::optional<double>(*static_cast<const double*>(property->data))
                             : std::nullopt);
      break;
    case kReadMetadata:
      core_.readMetadata(present ? static_cast<const mpv_node*>(property->data) : nullptr);
      break;
    case kReadFormat:
      // For a string property, mpv's data points to a char*, not to the characters themselves.
      fileFormat_ = present ? *static_cast<char* const*>(property->data) : std::string();
      break;
    default:
      return false;
  }
  return --readsPending_ == 0;
}

bool MpvAssetDescription::described(std::function<void()> resume) {
  fileOpened_ = true;
  answerIfReady();
  // awaitingNames_ is set by the call above only when a description was asked and its names are
  // still being read. If none was asked yet, this returns true and mpv goes on; the request is
  // then answered when it comes.
  if (!awaitingNames_) return true;
  resume_ = std::move(resume);
  return false;
}

void MpvAssetDescription::openFailed() {
  if (done_) answerWithProbe();
}

void MpvAssetDescription::answerIfReady() {
  // Reached when the description is asked, when the file is described and when awaited names
  // arrive: the earlier calls stop here or at the names below.
  if (!done_ || !fileOpened_) return;
  auto asset = asset_.lock();
  if (!asset) return;
  const StreamFacts facts = facts_(fileFormat_);
  // Only the probe reads a cover picture's bytes. A master playlist's variants and renditions
  // are its text's to name: without the text (a playlist not yet seen to be either kind), the
  // probe reads it.
  const bool master = fileFormat_ == "hls" && facts.masterPlaylist.value_or(true);
  if (core_.hasArtwork || (master && !facts.master)) {
    answerWithProbe();
    return;
  }
  // mpv shows no MPEG-4 track's name: the file's header tells them.
  if (Mpeg4TrackNames::isMpeg4(fileFormat_) && namesRead_ != NamesRead::Read) {
    // Set before the read is started, so that its completion knows to answer. readTrackNames may
    // also finish at once, when there is no local path; the flag is then cleared and the answer
    // goes on without names.
    awaitingNames_ = true;
    readTrackNames();
    if (namesRead_ != NamesRead::Read) return;
    awaitingNames_ = false;
  }
  for (auto& stream : core_.media.streams) {
    const auto name = trackNames_.find(stream.streamIndex);
    // A title the core already has wins over the one in the file's header.
    if (!stream.title && name != trackNames_.end()) stream.title = name->second;
  }
  // The playlist's variants and renditions go into a copy, so core_ keeps the streams as mpv
  // opened them.
  FfmpegMediaDescription media = core_.media;
  if (master) {
    tagVariants(media, facts.master->variants);
    media.takeMasterPlaylist(*facts.master, facts.load != nullptr);
  }
  if (facts.liveWindowOpen) media.duration = kCMTimeInvalid;
  // The request is taken out before `done` runs, so a call back into this object from there finds
  // nothing left to answer.
  auto done = std::exchange(done_, {});
  describer_.reset();
  NSErrorPtr error;
  AVAssetContents contents = FfmpegProbe::contentsOf(media, asset, error);
  describedByCore_ = !error;
  done(std::move(contents), std::move(error));
}

void MpvAssetDescription::answerWithProbe() {
  auto done = std::exchange(done_, {});
  describer_.reset();
  auto asset = std::dynamic_pointer_cast<AVURLAsset>(asset_.lock());
  // Only the load is used from these facts, so the file format is passed as empty.
  if (done && asset) probe_(asset, std::move(done), facts_(std::string()).load);
}
