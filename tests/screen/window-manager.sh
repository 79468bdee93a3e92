#!/usr/bin/env bash
# Under a real window manager (Openbox), as on a person's desktop: its iconify sends the
# application to the background and its activation brings it back (the element that does not
# play in the background pauses and plays again, the one that does goes on); its close asks
# the window to close (WM_DELETE_WINDOW), which ends the application with status 0.
source "$(dirname "$0")/lib.sh"
start_xvfb
openbox >"$WORK/openbox.log" 2>&1 &
WM_PID=$!
trap 'kill "$WM_PID" 2>/dev/null || true; cleanup' EXIT
wait_for 20 "the window manager" bash -c "xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'"
count() { grep -cF -- "$1" "$WORK/app.log" || true; }
map_state() { xwininfo -id "$WINDOW" | awk '/Map State:/ {print $3}'; }

start_app life.js --window
wait_for 60 "both elements to play" bash -c "grep -q 'element 0 rate 1' '$WORK/app.log' && grep -q 'element 1 rate 1' '$WORK/app.log'"
WINDOW=$(app_window)
[[ -n $WINDOW ]] || fail "no window named KavriApp"
wmctrl -l | grep -q KavriApp || fail "the window manager does not list the window"

paused=$(count "element 0 rate 0")
other=$(count "element 1 rate 0")
xdotool windowminimize "$WINDOW"
wait_for 20 "the window to be iconified" bash -c "[[ \$(xwininfo -id $WINDOW | awk '/Map State:/ {print \$3}') == IsUnMapped ]]"
wait_for 20 "the first element to pause" bash -c "(( \$(grep -cF 'element 0 rate 0' '$WORK/app.log') > $paused ))"
played=$(count "element 0 rate 1")
wmctrl -ia "$WINDOW"
wait_for 20 "the window to come back" bash -c "[[ \$(xwininfo -id $WINDOW | awk '/Map State:/ {print \$3}') == IsViewable ]]"
wait_for 20 "the first element to play again" bash -c "(( \$(grep -cF 'element 0 rate 1' '$WORK/app.log') > $played ))"
[[ $(count "element 1 rate 0") == "$other" ]] || fail "the element that plays in the background paused"
[[ $(map_state) == IsViewable ]] || fail "the window is $(map_state)"

wmctrl -ic "$WINDOW"
wait_app 30
[[ $STATUS == 0 ]] || fail "the window manager's close ended the application with $STATUS"
no_stderr
echo "the window manager's iconify, activation and close drive the application's life"
