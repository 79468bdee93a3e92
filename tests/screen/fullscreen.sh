#!/usr/bin/env bash
# The fullscreen command presents the element over the whole screen with its events; the
# menu button (once the playback controls are hidden) dismisses it back into its frame with
# its events. The person's own toggle (F)
# makes the window cover the display and back, and the script hears no fullscreen event.
source "$(dirname "$0")/lib.sh"
start_xvfb 1600x900
start_app fullscreen.js --window
wait_for 60 "the presentation" has_log_line "onVideoFullscreenPlayerDidPresent"
WINDOW=$(app_window)
over_the_screen() {
  screenshot full && shows_picture full 400x300+700+350 && shows_picture full 200x150+20+20
}
wait_for 30 "the picture over the whole screen" over_the_screen
cp "$WORK/full.png" "${SCREENSHOT_OUT:-/dev/null}" 2>/dev/null || true
xdotool windowfocus --sync "$WINDOW"
xdotool key Escape
# Menu first hides the playback controls while they show; the next one dismisses the player.
if ! wait_for_quiet 3 has_log_line "onVideoFullscreenPlayerDidDismiss"; then xdotool key Escape; fi
wait_for 20 "the dismissal" has_log_line "onVideoFullscreenPlayerDidDismiss"
has_log_line "onVideoFullscreenPlayerWillDismiss" || fail "no WillDismiss"
has_log_line "key menu" || fail "the script did not hear the menu button"
back_in_its_frame() {
  screenshot framed && shows_picture framed 280x140+120+120 && is_white framed 400x300+700+350
}
wait_for 30 "the picture back in its frame" back_in_its_frame

size_of_window() { xwininfo -id "$WINDOW" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}'; }
events=$(grep -c Fullscreen "$WORK/app.log")
xdotool key f
wait_for 20 "the window to cover the display" bash -c "[[ \$(xwininfo -id $WINDOW | awk '/Width:/ {print \$2}') == 1600 ]]"
[[ $(size_of_window) == 1600x900 ]] || fail "the fullscreen window is $(size_of_window)"
xdotool key f
wait_for 20 "the window to come back" bash -c "[[ \$(xwininfo -id $WINDOW | awk '/Width:/ {print \$2}') == 1280 ]]"
[[ $(grep -c Fullscreen "$WORK/app.log") == "$events" ]] || fail "the person's toggle sent fullscreen events"
grep -q "key f" "$WORK/app.log" && fail "F reached the script as a button"
xdotool windowclose "$WINDOW"
wait_app 30
[[ $STATUS == 0 ]] || fail "ended with $STATUS"
no_stderr
echo "fullscreen presented and dismissed; the person's toggle sent no event"
