#!/usr/bin/env bash
# The windowed application with two elements, launched 30 times: every launch shows both
# pictures and ends cleanly (status 0), printing nothing on standard error.
source "$(dirname "$0")/lib.sh"
start_xvfb
# The leak check at exit is the picture test's; here it would only add seconds to each exit.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0
for i in $(seq 1 30); do
  sed -e "s|@EXIT@|yes|" -e "s|@SAMPLE@|file://$SAMPLE|g" "$HERE/two-elements.js" >"$WORK/launch.js"
  "$APP" --window --bundle "$WORK/launch.js" --home "$WORK/home" >"$WORK/app.log" 2>"$WORK/stderr.log" &
  APP_PID=$!
  wait_app 60
  [[ $STATUS == 0 ]] || fail "launch $i ended with status $STATUS"
  has_log_line "element 0 played" && has_log_line "element 1 played" ||
    fail "launch $i: an element did not play"
  [[ ! -s $WORK/stderr.log ]] || fail "launch $i wrote to standard error: $(head -n 5 "$WORK/stderr.log")"
done
echo "30 launches, 30 clean exits"
