#include "platform/engine/real/mpv/MpvItemLoad.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <utility>

#include "platform/AVFoundation/AVURLAsset.h"
#include "platform/core/Dispatch.h"
#include "platform/engine/real/ffmpeg/FfmpegFormats.h"

namespace {

// The reply id of a request whose reply is not needed.
constexpr std::uint64_t kNoReply = 0;

}  // namespace

MpvItemLoad::MpvItemLoad(Delegate& delegate, std::weak_ptr<AVPlayerItem> item,
                         RealEngineSettings settings, CoreSource coreSource, MpvCoreLink& core,
                         MpvAssetDescription& description)
    : delegate_(delegate),
      item_(std::move(item)),
      settings_(settings),
      coreSource_(std::move(coreSource)),
      core_(core),
      description_(description) {}

bool MpvItemLoad::isPlainLocalFile(const MpvSource& source) {
  if (source.isNetwork()) return false;
  std::string extension = std::filesystem::path(source.location()).extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension != ".m3u8" && extension != ".m3u";
}

void MpvItemLoad::start(AVPlayerItem& item) {
  started_ = true;
  std::weak_ptr<bool> alive = alive_;
  auto source = MpvSource::forAsset(item.asset());
  if (auto* problem = std::get_if<NSErrorPtr>(&source)) {
    // Reported from the queue, as a failed probe would be, not inside the player's call.
    DispatchQueue::main().async([this, alive, error = *problem] {
      if (alive.lock()) delegate_.loadFailed(error);
    });
    return;
  }
  source_ = std::move(std::get<MpvSource>(source));
  startCore(*source_);
  if (failed_) return;  // mpv could not start
  // The core that plays the asset describes it, unless it is described already (or being
  // described): the engine then hands the asset's load to the describer.
  if (auto asset = std::dynamic_pointer_cast<AVURLAsset>(item.asset());
      asset && coreSource_.describe) {
    coreSource_.describe(asset.get(), description_.offer(asset));
  }
  item.asset()->loadValuesAsynchronously([this, alive](NSErrorPtr error) {
    if (alive.lock()) assetDidLoad(std::move(error));
  });
}

void MpvItemLoad::assetDidLoad(NSErrorPtr error) {
  description_.withdraw();
  auto item = item_.lock();
  if (!item || failed_) return;
  if (error || openFailure_) {
    delegate_.loadFailed(error ? std::move(error) : openFailure_);
    return;
  }
  // Now with the asset's tracks, which map to mpv's.
  auto source = MpvSource::forAsset(item->asset());
  if (auto* problem = std::get_if<NSErrorPtr>(&source)) {
    delegate_.loadFailed(*problem);
    return;
  }
  source_ = std::move(std::get<MpvSource>(source));
  assetLoaded_ = true;
  if (fileLoaded_) delegate_.itemLoaded();
}

void MpvItemLoad::fileOpened(std::uint64_t hookId) {
  // mpv waits here, idle, until told to go on, and answers the reads at once, all in one go.
  // It reports these properties on its own only after file-loaded, once it has set up its
  // decoders and read the first packets (milliseconds more when a local file is read on the
  // core's own thread).
  openedHook_ = hookId;
  int asked = 0;
  for (const auto& read : MpvAssetDescription::reads()) {
    if (core_->getAsync(read.id, read.name, read.format) >= 0) ++asked;
  }
  if (description_.opened(asked)) fileDescribed();
}

void MpvItemLoad::propertyRead(std::uint64_t id, const mpv_event_property* property) {
  if (description_.read(id, property)) fileDescribed();
}

void MpvItemLoad::fileDescribed() {
  // mpv waits at its stop while the description reads what it does not tell.
  if (!description_.described([this] { fileDescribedAfterAll(); })) return;
  fileDescribedAfterAll();
}

void MpvItemLoad::fileDescribedAfterAll() {
  // With the asset described, mpv gets the item's choice of tracks before it makes its own,
  // and sets up the decoders of those alone: nothing switches once the item is ready.
  auto item = item_.lock();
  if (item && !failed_ && item->asset()->isPlayable()) {
    auto source = MpvSource::forAsset(item->asset());
    if (auto* described = std::get_if<MpvSource>(&source)) source_ = std::move(*described);
    delegate_.fileDescribed();
  }
  core_->continueHook(openedHook_);
}

void MpvItemLoad::fileLoaded() {
  fileLoaded_ = true;
  if (assetLoaded_) delegate_.itemLoaded();
}

bool MpvItemLoad::openFailed(NSErrorPtr error) {
  if (assetLoaded_ || failed_) return false;
  // The probe explains a bad source better (and the same way every time): its answer
  // decides which error the item reports.
  openFailure_ = std::move(error);
  description_.openFailed();
  return true;
}

void MpvItemLoad::startCore(const MpvSource& source) {
  auto take = std::exchange(coreSource_.take, {});
  auto problem = core_.start(
      take, [this] { return delegate_.makeItemCore(); }, settings_, [this] { delegate_.drain(); });
  if (problem) {
    delegate_.loadFailed(NSError::make("AVFoundationErrorDomain", -11800,
                                       "The operation could not be completed", *problem));
    return;
  }

  std::string location = source.location();
  std::vector<std::string> subtitleFiles = source.subtitleFiles();
  if (delegate_.coreStarted(source, location, subtitleFiles)) {
    // The layer resumes what breaks, on loopback: FFmpeg's own reconnecting would only wait
    // (seconds at a time) for what the layer already knows cannot be had.
    core_->setString("stream-lavf-o", "reconnect=0");
  }
  if (!subtitleFiles.empty()) core_->setStringList("sub-files", subtitleFiles);
  // FFmpeg's HLS reader leaves out WebVTT subtitle renditions unless experimental features
  // are allowed; the formats FFmpeg may read stay those of the core's start (FfmpegFormats).
  if (!isPlainLocalFile(source)) {
    core_->setString("demuxer-lavf-o", std::string("strict=experimental,format_whitelist=[") +
                                           FfmpegFormats::kReadable + "]");
  }
  // Backward playback with mpv's separate demuxer thread stalls a second on a file that its
  // cache holds whole; a local file reads fast enough on the core's own thread.
  if (isPlainLocalFile(source)) core_->commandAsync(kNoReply, {"set", "demuxer-thread", "no"});
  delegate_.fileOpening();
  // mpv takes its requests in order: what was set above is in place when it opens the file,
  // and nothing here waits for its core to take them.
  core_->commandAsync(kNoReply, {"loadfile", location, "replace"});
}

bool MpvItemLoad::becomeReady(CMTime duration, const std::function<bool()>& waits) {
  if (ready_ || failed_) return false;
  if (waits()) return false;
  if (!restarted_ && !CMTIME_IS_NUMERIC(duration)) return false;
  ready_ = true;
  return true;
}

bool MpvItemLoad::fail() {
  if (failed_) return false;
  failed_ = true;
  return true;
}

void MpvItemLoad::settle() {
  if (auto done = std::exchange(coreSource_.settled, {})) done();
}
