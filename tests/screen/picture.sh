#!/usr/bin/env bash
# Two elements placed by the script: each draws its picture inside its frame, the rest of the
# screen is the screen's white, the application has one window and no other window appears;
# closing the window ends the application with status 0.
source "$(dirname "$0")/lib.sh"
start_xvfb
start_app two-elements.js --window
wait_for 60 "both pictures" bash -c "grep -q 'element 0 played' '$WORK/app.log' && grep -q 'element 1 played' '$WORK/app.log'"
WINDOW=$(app_window)
[[ -n $WINDOW ]] || fail "no window named KavriApp"
[[ $(xdotool getwindowname "$WINDOW") == KavriApp ]] || fail "the window is not titled KavriApp"
geometry=$(xwininfo -id "$WINDOW" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
[[ $geometry == 1280x720 ]] || fail "the window is $geometry, not 1280x720"
pictures_shown() {
  screenshot shot &&
    shows_picture shot 520x275+60+60 && shows_picture shot 520x275+700+385 &&
    is_white shot 600x300+660+20 && is_white shot 600x300+20+400
}
wait_for 30 "both pictures in their frames, white around them" pictures_shown
[[ $(window_count) == 1 ]] || { xwininfo -root -tree >&2; fail "another window is on the display"; }
cp "$WORK/shot.png" "${SCREENSHOT_OUT:-/dev/null}" 2>/dev/null || true
xdotool windowclose "$WINDOW"
wait_app 30
[[ $STATUS == 0 ]] || fail "closing the window ended the application with $STATUS"
no_stderr
echo "pictures in both frames, one window, closed with status 0"
