/*
 * Turns remote presses and player changes into the state of a transport bar and a track panel.
 * setPlayer() subscribes to the player and observeItem() to its current item; press() acts on the
 * player or moves the panel's cursor. After a change, changed() tells the listener, and bar() and
 * panel() compute a fresh snapshot from the item and the stored cursor, seek target and flags.
 * Callbacks reach the object through a weak reference to the pointer cell in self_, and two
 * generation counters let late timers and seeks recognise that they are outdated. The entry points
 * that check the queue require the main one.
 */
#include "platform/AVKit/AVPlaybackControls.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "platform/AVFoundation/AVAsset.h"
#include "platform/AVFoundation/AVMediaSelection.h"
#include "platform/AVFoundation/AVMediaSelectionGroup.h"
#include "platform/AVFoundation/AVMediaSelectionOption.h"
#include "platform/AVFoundation/AVMetadataItem.h"
#include "platform/AVFoundation/AVURLAsset.h"
#include "platform/CoreMedia/CMTimeRange.h"
#include "platform/core/Dispatch.h"
#include "platform/core/RunLoop.h"

namespace {

double seconds(CMTime time) {
  return CMTimeGetSeconds(time);
}

// Null items and empty titles are passed over, so a later usable title still counts.
std::optional<std::string> titleIn(const std::vector<std::shared_ptr<AVMetadataItem>>& items) {
  for (const auto& item : items) {
    if (!item || item->identifier() != AVMetadataCommonIdentifierTitle) continue;
    if (auto text = item->stringValue(); text && !text->empty()) return text;
  }
  return std::nullopt;
}

// An option's name as the track lists give it: its first common metadata item's value; the
// language when it has none; else its place.
std::string optionName(const AVMediaSelectionOption& option, std::size_t index) {
  const auto& metadata = option.commonMetadata();
  if (!metadata.empty() && metadata.front()) {
    if (auto text = metadata.front()->stringValue(); text && !text->empty()) return *text;
  }
  if (const auto& language = option.extendedLanguageTag(); language && !language->empty()) {
    return *language;
  }
  // The place is counted from one: index 0 gives "Track 1".
  return "Track " + std::to_string(index + 1);
}

// The span the bar's progress stands for: the item's length, or the seekable window of a
// live item. Absent while neither is known.
std::optional<std::pair<double, double>> span(const AVPlayerItem& item, bool live) {
  if (!live) {
    const double duration = seconds(item.duration.get());
    if (std::isfinite(duration) && duration > 0) return std::pair{0.0, duration};
  }
  // Runs from the first range's start to the last one's end, gaps included: 10 to 20 and 30 to 40
  // give 10 to 40. This relies on the ranges being in time order.
  const auto& ranges = item.seekableTimeRanges.get();
  if (ranges.empty()) return std::nullopt;
  const double start = seconds(ranges.front().start);
  const double end = seconds(CMTimeRangeGetEnd(ranges.back()));
  // An empty or reversed window is refused because bar() divides by its length.
  if (!std::isfinite(start) || !std::isfinite(end) || end <= start) return std::nullopt;
  return std::pair{start, end};
}

// Whether `title` only names where the media comes from (its URL, its file's name with or
// without the extension): a person wants the programme's title or nothing.
bool namesTheSource(const std::string& title, const AVAsset* asset) {
  const auto* urlAsset = dynamic_cast<const AVURLAsset*>(asset);
  if (!urlAsset) return false;
  const NSURL& url = urlAsset->URL();
  const std::string file = url.lastPathComponent();
  // Without a dot, rfind gives npos and the stem is the whole name. A name such as ".mp4" leaves
  // an empty stem, which must not match, hence the check below.
  const std::string stem = file.substr(0, file.rfind('.'));
  return title == url.absoluteString() || title == url.path() || title == file ||
         (!stem.empty() && title == stem);
}

// An indefinite duration alone is not enough, since an item that is still loading may have one
// too; only a ready item counts as live.
bool isLive(const AVPlayerItem& item) {
  return CMTIME_IS_INDEFINITE(item.duration.get()) &&
         item.status.get() == AVPlayerItemStatusReadyToPlay;
}

}  // namespace

AVPlaybackControls::AVPlaybackControls(Listener listener) : listener_(std::move(listener)) {}

// Emptying the cell first makes a callback that still gets hold of it return early. The time
// observer is registered with the player, which may outlive the controls, so it is removed
// explicitly.
AVPlaybackControls::~AVPlaybackControls() {
  *self_ = nullptr;
  if (timeObserver_ && timeObserverPlayer_) timeObserverPlayer_->removeTimeObserver(timeObserver_);
}

void AVPlaybackControls::setPlayer(const std::shared_ptr<AVPlayer>& player) {
  assertMainQueue();
  if (player == player_) return;
  // Removed from the player it was registered with, before player_ moves on to the new one.
  if (timeObserver_ && timeObserverPlayer_) timeObserverPlayer_->removeTimeObserver(timeObserver_);
  timeObserver_.reset();
  timeObserverPlayer_.reset();
  rateObservation_.invalidate();
  itemObservation_.invalidate();
  player_ = player;
  seekTarget_.reset();
  if (!player_) {
    item_.reset();
    statusObservation_.invalidate();
    loadedObservation_.invalidate();
    hide();
    return;
  }
  std::weak_ptr<AVPlaybackControls*> weak = self_;
  rateObservation_ = player_->rate.observe(
      ObservingOptions::Old | ObservingOptions::New, [weak](const auto& change) {
        auto self = weak.lock();
        if (!self || !*self) return;
        // Only a change between paused and playing counts: the view sets the same rate again
        // whenever the script changes a property.
        if (change.oldValue && change.newValue &&
            (*change.oldValue == 0) == (*change.newValue == 0)) {
          // Reached for 1 to 2, where both rates mean playing; 0 to 1 differs and goes on.
          return;
        }
        AVPlaybackControls& controls = **self;
        // A pause shows the controls and keeps them; playing starts the count to hiding.
        if (!controls.isPlaying()) {
          controls.show();
        } else {
          // The count starts afresh here because a timer begun during the pause would otherwise
          // hide the controls too soon after playback resumes.
          controls.restartHideTimer();
        }
        // Needed even after show(), which reports nothing when the bar was already up, while the
        // play state has changed.
        controls.changed();
      });
  itemObservation_ = player_->currentItem.observe(ObservingOptions::New, [weak](const auto&) {
    if (auto self = weak.lock(); self && *self) (*self)->observeItem();
  });
  // The elapsed time turns every second: a tick a quarter second lets the bar follow it.
  timeObserverPlayer_ = player_;
  timeObserver_ = player_->addPeriodicTimeObserverForInterval(
      CMTimeMake(1, 4), &DispatchQueue::main(), [weak](CMTime time) {
        auto self = weak.lock();
        if (!self || !*self) return;
        AVPlaybackControls& controls = **self;
        const double now = CMTimeGetSeconds(time);
        // Ticks at 12.25, 12.5 and 12.75 all floor to 12, so only the first gets past the
        // comparison. A time that is not finite becomes -1, as converting it to an integer would
        // be undefined.
        const auto second = std::isfinite(now) ? static_cast<std::int64_t>(std::floor(now)) : -1;
        if (second == controls.shownSecond_) return;
        // Kept up to date while the bar is hidden too; show() reports by itself when the bar comes
        // back.
        controls.shownSecond_ = second;
        if (controls.isBarShown()) controls.changed();
      });
  // The observation above asks for new values only, so an item already in the player is picked up
  // here.
  observeItem();
}

void AVPlaybackControls::observeItem() {
  item_ = player_ ? player_->currentItem.get() : nullptr;
  statusObservation_.invalidate();
  loadedObservation_.invalidate();
  seekTarget_.reset();
  // The cursor and rows belong to the previous item, so the panel closes; the bar keeps its state.
  panelOpen_ = false;
  if (!item_) return changed();
  std::weak_ptr<AVPlaybackControls*> weak = self_;
  statusObservation_ = item_->status.observe(ObservingOptions::New, [weak](const auto& change) {
    auto self = weak.lock();
    if (!self || !*self) return;
    // The item is ready: the person sees what plays, then the controls go after the delay.
    if (change.newValue == AVPlayerItemStatusReadyToPlay) (*self)->show();
    (*self)->changed();
  });
  loadedObservation_ = item_->loadedTimeRanges.observe(ObservingOptions::None, [weak](const auto&) {
    if (auto self = weak.lock(); self && *self && (*self)->isBarShown()) (*self)->changed();
  });
  // An item that became ready before it was observed sends no further status change for it, so its
  // state is checked directly.
  if (item_->status.get() == AVPlayerItemStatusReadyToPlay) show();
  changed();
}

void AVPlaybackControls::setEnabled(bool enabled) {
  assertMainQueue();
  if (enabled == enabled_) return;
  enabled_ = enabled;
  // The flags are cleared directly, not through hide(), so that the listener hears of the change
  // once, from the call at the end.
  if (!enabled) {
    barShown_ = false;
    panelOpen_ = false;
  } else if (item_ && item_->status.get() == AVPlayerItemStatusReadyToPlay) {
    show();
  }
  changed();
}

bool AVPlaybackControls::isPlaying() const {
  // Any rate other than zero counts as playing, a negative one included.
  return player_ && player_->rate.get() != 0;
}

void AVPlaybackControls::show() {
  if (!enabled_) return;
  const bool was = barShown_;
  barShown_ = true;
  // Restarted even when the bar is already up, so each press prolongs its stay.
  restartHideTimer();
  if (!was) changed();
}

void AVPlaybackControls::hide() {
  if (!barShown_ && !panelOpen_) return;
  barShown_ = false;
  panelOpen_ = false;
  changed();
}

void AVPlaybackControls::restartHideTimer() {
  // Scheduled blocks are not cancelled but outdated. After two presses that made generations 7 and
  // 8, block 7 finds 8 stored and returns; only block 8 can hide the controls.
  const std::uint64_t generation = ++hideGeneration_;
  std::weak_ptr<AVPlaybackControls*> weak = self_;
  DispatchQueue::main().asyncAfter(secondsToDuration(kHideDelay), [weak, generation] {
    auto self = weak.lock();
    if (!self || !*self) return;
    AVPlaybackControls& controls = **self;
    if (generation != controls.hideGeneration_) return;  // a press came since
    // Paused, or still waiting for the item: the person is looking at the controls.
    if (!controls.isPlaying()) return;
    if (!controls.item_ || controls.item_->status.get() != AVPlayerItemStatusReadyToPlay) return;
    // Closes an open panel along with the bar, so a panel left untouched during playback goes away
    // too.
    controls.hide();
  });
}

void AVPlaybackControls::changed() {
  if (listener_.appearanceChanged) listener_.appearanceChanged();
}

// Answers whether the press was used; false leaves it to the caller. An open panel takes presses
// first, so Menu closes the panel before it can hide the bar.
bool AVPlaybackControls::press(UIPressType type) {
  assertMainQueue();
  if (!enabled_ || !player_) return false;
  if (isPanelOpen()) {
    restartHideTimer();
    return pressInPanel(type);
  }
  const bool wasShown = barShown_;
  if (type == UIPressType::Menu) {
    // With nothing on screen to dismiss, Menu is handed back instead of bringing the bar up.
    if (!wasShown) return false;
    hide();
    return true;
  }
  // A press on a hidden bar both shows it and takes effect; it is not spent on showing alone.
  show();
  switch (type) {
    case UIPressType::PlayPause:
    case UIPressType::Select:
      togglePlayPause();
      return true;
    case UIPressType::LeftArrow:
      skip(-kSkipInterval);
      return true;
    case UIPressType::RightArrow:
      skip(kSkipInterval);
      return true;
    case UIPressType::UpArrow:
    case UIPressType::DownArrow:
      openPanel();
      return true;
    case UIPressType::Menu:
      break;
  }
  return true;
}

void AVPlaybackControls::togglePlayPause() {
  // Noted before the call, since pausing or playing changes the rate it is read from. The listener
  // gets true for a pause.
  const bool pause = isPlaying();
  if (pause) {
    player_->pause();
  } else {
    player_->play();
  }
  // Reports the person's own choice; rate changes made elsewhere arrive only through the rate
  // observation.
  if (listener_.playStateChosen) listener_.playStateChosen(pause);
}

void AVPlaybackControls::skip(double step) {
  if (!item_ || item_->status.get() != AVPlayerItemStatusReadyToPlay) return;
  const double now = seconds(player_->currentTime());
  // Skips add up while a seek is under way. With a step of 10 at position 100, the first press
  // aims at 110 and a second one before landing aims at 120, not 110 again.
  const double from = seekTarget_.value_or(std::isfinite(now) ? now : 0.0);
  double target = std::max(0.0, from + step);
  // Keeps the target inside the item or live window: in a window of 300 to 900, 295 becomes 300.
  // Without a known span only the lower limit of 0 holds.
  if (auto window = span(*item_, isLive(*item_))) {
    target = std::clamp(target, window->first, window->second);
  }
  seekTarget_ = target;
  const std::uint64_t generation = ++seekGeneration_;
  std::weak_ptr<AVPlaybackControls*> weak = self_;
  player_->seekToTime(CMTimeMakeWithSeconds(target, 1000), [weak, generation](bool) {
    auto self = weak.lock();
    if (!self || !*self) return;
    // An earlier seek may complete after a newer skip has begun. Only the latest one clears the
    // target; otherwise bar() would fall back to the old position in the meantime.
    if ((*self)->seekGeneration_ == generation) (*self)->seekTarget_.reset();
    (*self)->changed();
  });
  changed();
}

std::vector<std::vector<AVPlaybackControls::Choice>> AVPlaybackControls::choices() const {
  // There are two columns, audio then subtitles, even without an asset, because openPanel() and
  // pressInPanel() index them directly.
  std::vector<std::vector<Choice>> columns(2);
  const auto asset = item_ ? item_->asset() : nullptr;
  if (!asset) return columns;
  const AVMediaCharacteristic characteristics[] = {AVMediaCharacteristicAudible,
                                                   AVMediaCharacteristicLegible};
  for (std::size_t c = 0; c < 2; ++c) {
    const auto group = asset->mediaSelectionGroupForMediaCharacteristic(characteristics[c]);
    // The Off row carries a null option and is added even when the asset has no subtitle group, in
    // which case its group is null.
    if (c == 1) columns[c].push_back(Choice{characteristics[c], group, nullptr, "Off"});
    if (!group) continue;
    const auto& options = group->options();
    for (std::size_t i = 0; i < options.size(); ++i) {
      // A null option gets no row but still counts in i, so fallback names follow the place in the
      // group, not the row.
      if (!options[i]) continue;
      columns[c].push_back(
          Choice{characteristics[c], group, options[i], optionName(*options[i], i)});
    }
  }
  return columns;
}

void AVPlaybackControls::openPanel() {
  panelOpen_ = true;
  // The cursor starts on what plays: the chosen audio option, else the first column's first.
  const Panel shown = panel();
  cursorColumn_ = shown.columns[0].rows.empty() ? 1 : 0;
  cursorRow_ = 0;
  const auto& rows = shown.columns[cursorColumn_].rows;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].chosen) cursorRow_ = i;
  }
  changed();
}

bool AVPlaybackControls::pressInPanel(UIPressType type) {
  // Rebuilt at every press, so the stored cursor may lie beyond the rows there are now; Select
  // checks for that.
  const auto columns = choices();
  auto rowsIn = [&](std::size_t column) { return columns[column].size(); };
  switch (type) {
    case UIPressType::Menu:
      panelOpen_ = false;
      break;
    case UIPressType::UpArrow:
      if (cursorRow_ > 0) --cursorRow_;
      break;
    case UIPressType::DownArrow:
      if (cursorRow_ + 1 < rowsIn(cursorColumn_)) ++cursorRow_;
      break;
    case UIPressType::LeftArrow:
    case UIPressType::RightArrow: {
      const std::size_t other = type == UIPressType::LeftArrow ? 0 : 1;
      if (other != cursorColumn_ && rowsIn(other) > 0) {
        cursorColumn_ = other;
        // Keeps the row where possible: from row 4 into a column of two rows the cursor lands on
        // row 1. The check for a non-empty column above keeps the subtraction from wrapping
        // around.
        cursorRow_ = std::min(cursorRow_, rowsIn(other) - 1);
      }
      break;
    }
    case UIPressType::Select: {
      if (cursorRow_ >= rowsIn(cursorColumn_) || !item_) break;
      const Choice& choice = columns[cursorColumn_][cursorRow_];
      // An Off row without a group has nothing to switch off, so the press changes no selection.
      if (!choice.group) break;
      item_->selectMediaOption(choice.option, choice.group);
      if (listener_.mediaOptionChosen)
        listener_.mediaOptionChosen(choice.characteristic, choice.option);
      break;
    }
    case UIPressType::PlayPause:
      togglePlayPause();
      break;
  }
  changed();
  return true;
}

AVPlaybackControls::Bar AVPlaybackControls::bar() const {
  Bar bar;
  bar.playing = isPlaying();
  if (!item_) return bar;
  const auto asset = item_->asset();
  auto title = titleIn(item_->externalMetadata());
  // The item's external metadata takes precedence; the asset's own is consulted only when that
  // gives no title.
  if (!title && asset) title = titleIn(asset->commonMetadata());
  if (title && namesTheSource(*title, asset.get())) title.reset();
  bar.title = title.value_or("");
  bar.live = isLive(*item_);
  // A pending skip's target stands in for the real time, so the bar moves at the press, not when
  // the seek lands.
  const double now = seekTarget_.value_or(seconds(item_->currentTime()));
  const auto window = span(*item_, bar.live);
  // A live position counts from the window's start: at 750 in a window of 300 to 900, elapsed is
  // 450 and progress 0.75.
  bar.elapsed =
      std::isfinite(now) ? std::max(0.0, now - (bar.live && window ? window->first : 0)) : 0.0;
  if (!window) return bar;
  const double length = window->second - window->first;
  auto share = [&](double t) { return std::clamp((t - window->first) / length, 0.0, 1.0); };
  bar.progress = std::isfinite(now) ? share(now) : 0.0;
  // Live items keep the default here. For a 600-second item at 150 this gives 450.
  if (!bar.live) bar.remaining = std::max(0.0, window->second - (std::isfinite(now) ? now : 0.0));
  for (const auto& range : item_->loadedTimeRanges.get()) {
    const double start = seconds(range.start);
    const double end = seconds(CMTimeRangeGetEnd(range));
    if (!std::isfinite(start) || !std::isfinite(end) || end <= start) continue;
    // Parts outside the window are clamped to its edges, so both shares stay within 0 to 1.
    bar.loaded.emplace_back(share(start), share(end));
  }
  return bar;
}

AVPlaybackControls::Panel AVPlaybackControls::panel() const {
  Panel panel;
  const auto columns = choices();
  const auto selection = item_ ? item_->currentMediaSelection() : nullptr;
  // Needs one heading for each column choices() returns, in the same order, as the loop indexes it
  // by column.
  const char* headings[] = {"Audio", "Subtitles"};
  for (std::size_t c = 0; c < columns.size(); ++c) {
    Column column{headings[c], {}};
    for (const auto& choice : columns[c]) {
      const auto selected = selection && choice.group
                                ? selection->selectedMediaOptionInMediaSelectionGroup(choice.group)
                                : nullptr;
      // Off is marked through null equalling null: when nothing is selected, or there is no group,
      // selected is null like the row's option. Audio rows hold real options, so they cannot match
      // that way.
      column.rows.push_back(Row{choice.name, selected == choice.option});
    }
    panel.columns.push_back(std::move(column));
  }
  panel.cursorColumn = cursorColumn_;
  panel.cursorRow = cursorRow_;
  return panel;
}

std::string AVPlaybackControls::formatTime(double seconds) {
  // Unknown or negative times show as 0:00.
  if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
  const auto whole = static_cast<long long>(std::floor(seconds));
  char text[32];
  // Hours appear only from 3600 seconds on: 65 gives 1:05 and 3725.9 gives 1:02:05, the fraction
  // being dropped.
  if (whole >= 3600) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60,
                  whole % 60);
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
  }
  return text;
}
