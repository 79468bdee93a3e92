#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/AVFoundation/AVMediaFormat.h"
#include "platform/AVFoundation/AVPlayer.h"
#include "platform/UIKit/UIPressType.h"
#include "platform/core/ObservationHandle.h"

class AVMediaSelectionGroup;
class AVMediaSelectionOption;

// The playback controls of a player view controller: the transport bar (title, time,
// progress, play state) and the track panel (the item's audio and subtitle options), what
// they show, when they show, and what the remote's buttons do with them. It only decides;
// AVPlaybackControlsLayer draws what it says. Main queue only.
//
//              ready item, any press, a pause                  up / down
//   hidden ────────────────────────────────────▶ bar shown ───────────────▶ panel open
//     ▲   ◀── 5 s without a press while playing ──┘  ▲  ◀──── menu ────────────┘ │
//     │   ◀── menu ─────────────────────────────────┘  └─ (the 5 s hide it too) ─┘
//
// While paused, or while the item is not ready, nothing hides; the 5 s count again from the
// last press (or from the moment playing starts). The timeout runs on the main queue's clock:
// the virtual clock in tests.
//
// Buttons, while the controls are enabled (showsPlaybackControls) and there is a player:
// play/pause and select (on the bar) pause a playing player and play a paused one; the left
// and right arrows (on the bar) move 10 s back and forth from where the last of the person's
// seeks is going (so a held arrow, which repeats, goes on moving), within the item; up and
// down open the panel. In the panel the arrows move the cursor (up and down within a
// column, left and right between the audio and the subtitle column), select chooses the
// option under the cursor (the panel stays, its mark moves) and menu closes it. Menu on the
// bar hides it. Every press shows the controls; the ones that act on nothing return false so
// that the controller passes them on (menu with nothing shown: the controller dismisses
// itself when presented).
class AVPlaybackControls {
 public:
  // What the person did, for the controller's delegate; and that what is shown changed.
  struct Listener {
    std::function<void(bool paused)> playStateChosen;
    // `option` null: subtitles off.
    std::function<void(const AVMediaCharacteristic& characteristic,
                       const std::shared_ptr<AVMediaSelectionOption>& option)>
        mediaOptionChosen;
    std::function<void()> appearanceChanged;
  };

  static constexpr double kSkipInterval = 10.0;
  static constexpr double kHideDelay = 5.0;

  explicit AVPlaybackControls(Listener listener);
  ~AVPlaybackControls();
  AVPlaybackControls(const AVPlaybackControls&) = delete;
  AVPlaybackControls& operator=(const AVPlaybackControls&) = delete;

  void setPlayer(const std::shared_ptr<AVPlayer>& player);
  // Disabled: nothing shows, every press is passed on.
  void setEnabled(bool enabled);
  bool isEnabled() const { return enabled_; }

  // A press of the remote while the controller has the focus: true when the controls took it.
  bool press(UIPressType type);

  bool isBarShown() const { return enabled_ && barShown_; }
  bool isPanelOpen() const { return isBarShown() && panelOpen_; }

  // What the bar shows now.
  struct Bar {
    std::string title;                // "" when the item has none
    double elapsed = 0;               // seconds
    std::optional<double> remaining;  // absent for a live item or an unknown length
    bool live = false;
    double progress = 0;  // 0 to 1 of the item (the seekable window when live)
    std::vector<std::pair<double, double>> loaded;  // loaded ranges, 0 to 1 of the same
    bool playing = false;
  };
  Bar bar() const;

  // What the panel shows now: two columns, audio then subtitles.
  struct Row {
    std::string name;
    bool chosen = false;  // the item's current selection
  };
  struct Column {
    std::string heading;  // "Audio", "Subtitles"
    std::vector<Row> rows;
  };
  struct Panel {
    std::vector<Column> columns;
    std::size_t cursorColumn = 0;
    std::size_t cursorRow = 0;
  };
  Panel panel() const;

  // "1:05", "1:02:03"; negative or not finite gives "0:00".
  static std::string formatTime(double seconds);

 private:
  struct Choice {
    AVMediaCharacteristic characteristic;
    std::shared_ptr<AVMediaSelectionGroup> group;
    std::shared_ptr<AVMediaSelectionOption> option;  // null: off
    std::string name;
  };
  std::vector<std::vector<Choice>> choices() const;

  void show();
  void hide();
  // Counts the hide delay again from now.
  void restartHideTimer();
  void changed();
  void observeItem();
  void togglePlayPause();
  void skip(double seconds);
  bool pressInPanel(UIPressType type);
  void openPanel();
  bool isPlaying() const;

  Listener listener_;
  std::shared_ptr<AVPlayer> player_;
  std::shared_ptr<AVPlayerItem> item_;
  bool enabled_ = true;
  bool barShown_ = false;
  bool panelOpen_ = false;
  std::size_t cursorColumn_ = 0;
  std::size_t cursorRow_ = 0;
  // Where the person's last seek goes while it is under way.
  std::optional<double> seekTarget_;
  std::uint64_t seekGeneration_ = 0;
  std::uint64_t hideGeneration_ = 0;
  // What the bar last showed, to redraw only when a second turns.
  std::int64_t shownSecond_ = -1;
  ObservationHandle rateObservation_;
  ObservationHandle itemObservation_;
  ObservationHandle statusObservation_;
  ObservationHandle loadedObservation_;
  AVPlayerTimeObserverToken timeObserver_;
  std::shared_ptr<AVPlayer> timeObserverPlayer_;
  // Lets posted work find out that the controls are gone.
  std::shared_ptr<AVPlaybackControls*> self_ = std::make_shared<AVPlaybackControls*>(this);
};
