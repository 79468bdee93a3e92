#!/usr/bin/env bash
# The window's life is the application's: losing the focus pauses an element as resigning
# active does, regaining it plays again; iconifying (the window unmapped, as a window manager
# does) sends the application to the background, where only the element that plays in the
# background goes on; restoring brings it back; SIGTERM and SIGINT end it with 128 plus the
# signal.
source "$(dirname "$0")/lib.sh"
start_xvfb
count() { grep -cF -- "$1" "$WORK/app.log" || true; }
expect_more() {
  local line=$1 before=$2
  wait_for 20 "\"$line\"" bash -c "(( \$(grep -cF -- '$line' '$WORK/app.log') > $before ))"
}

start_app life.js --window
wait_for 60 "both elements to play" bash -c "grep -q 'element 0 rate 1' '$WORK/app.log' && grep -q 'element 1 rate 1' '$WORK/app.log'"
WINDOW=$(app_window)
ROOT=$(xwininfo -root | awk '/Window id:/ {print $4}')
xdotool windowfocus --sync "$WINDOW"

paused=$(count "element 0 rate 0")
xdotool windowfocus "$ROOT"
expect_more "element 0 rate 0" "$paused"
played=$(count "element 0 rate 1")
xdotool windowfocus "$WINDOW"
expect_more "element 0 rate 1" "$played"

paused=$(count "element 0 rate 0")
other=$(count "element 1 rate 0")
xdotool windowunmap "$WINDOW"
expect_more "element 0 rate 0" "$paused"
played=$(count "element 0 rate 1")
xdotool windowmap "$WINDOW"
expect_more "element 0 rate 1" "$played"
[[ $(count "element 1 rate 0") == "$other" ]] || fail "the element that plays in the background paused"

kill -TERM "$APP_PID"
wait_app 30
[[ $STATUS == 143 ]] || fail "SIGTERM ended the application with $STATUS, not 143"
no_stderr

start_app life.js --window
wait_for 60 "an element to play" has_log_line "element 0 rate 1"
kill -INT "$APP_PID"
wait_app 30
[[ $STATUS == 130 ]] || fail "SIGINT ended the application with $STATUS, not 130"
no_stderr
echo "focus, iconify and signals drive the application's life"
