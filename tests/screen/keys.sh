#!/usr/bin/env bash
# Keys on the window are the remote's buttons: with controls, space pauses and plays and the
# right and left arrows skip, which the script hears through its events; every press reaches
# the key listener by the button's name (up and down open the track panel, where the arrows
# move and select chooses), a held key with its repeats and its release; the playback controls
# are drawn over the picture.
source "$(dirname "$0")/lib.sh"
start_xvfb
start_app keys.js --window
wait_for 60 "the element to play" has_log_line "rate 1"
WINDOW=$(app_window)
xdotool windowfocus --sync "$WINDOW"
press() {
  local key=$1 line=$2
  local before
  before=$(grep -cF -- "$line" "$WORK/app.log" || true)
  xdotool key "$key"
  wait_for 20 "\"$line\" after $key" bash -c "(( \$(grep -cF -- '$line' '$WORK/app.log') > $before ))"
}
press space "rate 0"
press space "rate 1"
press Right "skipped forward"
press Left "skipped back"
for pair in Up:upArrow Down:downArrow Left:leftArrow Right:rightArrow Return:select \
            BackSpace:menu space:playPause XF86AudioPlay:playPause; do
  [[ ${pair#*:} == menu ]] && continue  # menu ends the application: pressed last
  press "${pair%%:*}" "key ${pair#*:}"
done
# The transport bar darkens a band at the bottom of the picture, where the sample's bars are
# bright (a mean of about 0.56 without it).
controls_drawn() {
  screenshot controls &&
    awk -v m="$(region_stats controls 200x16+880+668 | cut -d' ' -f2)" 'BEGIN { exit !(m < 0.3) }'
}
wait_for 20 "the transport controls over the picture" controls_drawn
cp "$WORK/controls.png" "${SCREENSHOT_OUT:-/dev/null}" 2>/dev/null || true
wait_for 20 "a tap let go" has_log_line "let go downArrow after a tap"
# A key held down repeats, and is heard let go after its repeats.
xdotool keydown Up
wait_for 20 "the held key's repeats" has_log_line "held upArrow"
xdotool keyup Up
wait_for 20 "the held key let go" has_log_line "let go upArrow after repeats"
press Escape "key menu"
wait_app 30
[[ $STATUS == 0 ]] || fail "ended with $STATUS"
no_stderr
echo "keys reached the controls and the script"
