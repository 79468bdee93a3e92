/*
 * Installs a media engine for one test, runs the application's loop while the test waits, and
 * uninstalls the engine at the end. Asset loads, item status and the marker job are all awaited
 * through waitFor, which runs the fixture's single loop.
 */
#include "tests/platform/engine/real/RealPlaybackFixture.h"

#include "platform/AVFoundation/AVMutableComposition.h"
#include "platform/core/Dispatch.h"
#include "platform/engine/real/RealEngine.h"
#include "tests/platform/engine/real/HandProbedEngine.h"

RealPlaybackFixture::RealPlaybackFixture(Engine engine, Pace pace) {
  const RealEngineSettings settings{
      .window = false, .audio = false, .untimed = pace == Pace::Untimed};
  if (engine == Engine::Real) {
    RealEngine::install(settings);
  } else {
    HandProbedEngine::install(settings);
  }
}

// The observers' callbacks hold `this` and append to `posted`, so they have to be gone before the
// fixture's members are destroyed.
RealPlaybackFixture::~RealPlaybackFixture() {
  NotificationCenter::defaultCenter().removeObserver(this);
  MediaEngine::setCurrent(nullptr);
}

bool RealPlaybackFixture::waitFor(const std::function<bool()>& condition,
                                  std::chrono::seconds bound) {
  return loop.runUntil(condition, bound);
}

void RealPlaybackFixture::drainQueuedJobs() {
  bool reached = false;
  DispatchQueue::main().async([&reached] { reached = true; });
  ASSERT_TRUE(waitFor([&] { return reached; }));
}

std::shared_ptr<AVPlayerItem> RealPlaybackFixture::itemForPath(const std::string& path) {
  return AVPlayerItem::playerItemWithURL(NSURL::fileURLWithPath(path));
}

// The text load starts inside the clip's completion, so `loaded` turns true only once both have
// finished. Each file must yield a track of its kind, since front() needs a list that isn't empty.
std::shared_ptr<AVPlayerItem> RealPlaybackFixture::sideloadedItem(const std::string& textPath) {
  auto clip = AVURLAsset::URLAssetWithURL(NSURL::fileURLWithPath(media.clip));
  auto text = AVURLAsset::URLAssetWithURL(NSURL::fileURLWithPath(textPath));
  bool loaded = false;
  clip->loadValuesAsynchronously(
      [&](NSErrorPtr) { text->loadValuesAsynchronously([&](NSErrorPtr) { loaded = true; }); });
  EXPECT_TRUE(waitFor([&] { return loaded; }));
  auto composition = AVMutableComposition::composition();
  for (const auto& source : {clip->tracksWithMediaType(AVMediaTypeVideo).front(),
                             text->tracksWithMediaType(AVMediaTypeText).front()}) {
    // Both tracks go in at time zero, so a cue at 0.5 s stays with the picture at 0.5 s.
    auto track = composition->addMutableTrackWithMediaType(source->mediaType());
    EXPECT_TRUE(track->insertTimeRange(source->timeRange(), source, kCMTimeZero));
  }
  return AVPlayerItem::playerItemWithAsset(composition);
}

std::shared_ptr<AVPlayer> RealPlaybackFixture::settledPlayer(
    const std::shared_ptr<AVPlayerItem>& item) {
  auto player = AVPlayer::playerWithPlayerItem(item);
  // A failed load ends the wait too, so callers still have to check which status they got.
  EXPECT_TRUE(waitFor([&] { return item->status.get() != AVPlayerItemStatusUnknown; }));
  return player;
}

MpvPlayback& RealPlaybackFixture::playbackOf(const std::shared_ptr<AVPlayerItem>& item) {
  // The cast gives null both for an item without a playback and for a playback of another type.
  auto* playback = dynamic_cast<MpvPlayback*>(item->playback());
  if (!playback) throw std::logic_error("the item has no mpv playback yet");
  return *playback;
}

void RealPlaybackFixture::recordNotification(const std::string& name,
                                             const std::shared_ptr<AVPlayerItem>& item) {
  NotificationCenter::defaultCenter().addObserver(
      this, name, item, [this](const Notification& n) { posted.push_back(n.name); });
}
