#!/usr/bin/env bash
# The playback controls as a person meets them, in controls mode on the real engine: the bar
# shows the script's title (read back with tesseract), not the file's name; it hides after
# about 5 s of playing and comes back on a key; select pauses and the script hears it; the
# arrows skip and the script hears the new position; on an HLS item the track panel switches
# the audio rendition and the subtitles, and the script's track lists say so.
source "$(dirname "$0")/lib.sh"
SERVE=$2

# The bar darkens a band along the bottom of the picture (where the test pictures are bright:
# a mean of about 0.5 without it): the band under the times, clear of any text.
bar_region=200x12+540+704
bar_shown() {
  screenshot "$1" && awk -v m="$(region_stats "$1" $bar_region | cut -d' ' -f2)" 'BEGIN { exit !(m < 0.3) }'
}
bar_hidden() {
  screenshot "$1" && awk -v m="$(region_stats "$1" $bar_region | cut -d' ' -f2)" 'BEGIN { exit !(m > 0.35) }'
}
# The words in a region of a screenshot, through tesseract (white text made black on white,
# enlarged), on one line.
read_text() {
  convert "$WORK/$1.png" -crop "$2" +repage -colorspace gray -negate -resize 200% "$WORK/$1-text.png"
  tesseract "$WORK/$1-text.png" stdout 2>/dev/null | tr '\n' ' '
}
log_count() { grep -cF -- "$1" "$WORK/app.log" || true; }
press() {
  local key=$1 line=$2
  local before
  before=$(log_count "$line")
  xdotool key "$key"
  wait_for 20 "\"$line\" after $key" bash -c "(( \$(grep -cF -- '$line' '$WORK/app.log') > $before ))"
}
start_with() {
  sed -e "s|@SOURCE@|$1|g" "$HERE/controls.js" >"$WORK/controls-source.js"
  : >"$WORK/app.log"  # emptied here: the last run's lines must not count for this one
  "$APP" --bundle "$WORK/controls-source.js" --home "$WORK/home" --window >>"$WORK/app.log" \
    2>"$WORK/stderr.log" &
  APP_PID=$!
  wait_for 60 "the element to play" has_log_line "rate 1"
  wait_for 20 "the window" bash -c "xdotool search --name '^KavriApp\$' >/dev/null"
  WINDOW=$(app_window)
  xdotool windowfocus --sync "$WINDOW"
}
finish() {
  for _ in 1 2 3; do xdotool key space; sleep 0.2; done
  wait_app 30
  [[ $STATUS == 0 ]] || fail "ended with $STATUS"
  no_stderr
}

start_xvfb
# 1. The sample file (its own title is "Kavri sample"): title, hiding, pause, skips.
start_with "file://$SAMPLE"
wait_for 20 "the bar over the picture" bar_shown shown
title=$(read_text shown 1100x60+100+580)
[[ $title == *"Northern Lights Tonight"* ]] || fail "the bar's title reads \"$title\""
[[ $title != *sample* ]] || fail "the bar shows the file's name: \"$title\""
wait_for 15 "the bar to hide while playing" bar_hidden hidden
has_log_line "playing false" && fail "the element paused by itself"
press Return "rate 0"
has_log_line "playing false" || fail "the script did not hear the pause"
wait_for 10 "the bar after select" bar_shown paused
cp "$WORK/paused.png" "${SCREENSHOT_OUT:-/dev/null}" 2>/dev/null || true
sleep 6
bar_shown still-paused || fail "the bar hid while paused"
press Return "rate 1"
# Back to the start (the sample is 12 s long), then 10 s forward and back.
press Left "skipped back to 0"
press Right "skipped forward to 1"
press Left "skipped back to"
finish

# 2. An HLS item with English and French audio renditions and English subtitles: the panel.
exec 4> >("$SERVE" >"$WORK/serve.log" 2>&1)
wait_for 60 "the renditions' server" test -s "$WORK/serve.log"
MASTER=$(head -n 1 "$WORK/serve.log")
[[ $MASTER == http://127.0.0.1:* ]] || fail "the server says: $MASTER"
start_with "$MASTER"
wait_for 30 "the load's track lists" has_log_line "audio English"
press Down "key downArrow"          # the panel opens on the audio that plays
press Down "key downArrow"          # French
press Return "audio French"
screenshot panel
panel_text=$(read_text panel 700x400+540+150)
for word in Audio Subtitles English French Off; do
  [[ $panel_text == *"$word"* ]] || fail "the panel reads \"$panel_text\", without $word"
done
cp "$WORK/panel.png" "${PANEL_SCREENSHOT_OUT:-/dev/null}" 2>/dev/null || true
# Reading took a while: the panel may have hidden with the bar. Down opens it again on French
# (or, still open, stays on French, the last audio row).
press Down "key downArrow"
press Right "key rightArrow"        # the subtitles, on the row of English subtitles
press Return "text English subtitles"
press Up "key upArrow"
press Return "text none"
press Escape "key menu"             # closes the panel; the element plays on
has_log_line "rate 0" && fail "the panel's keys paused the element"
finish
exec 4>&-
echo "the controls showed the title, hid, paused, skipped and switched the tracks"
