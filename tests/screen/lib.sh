# Helpers of the screen tests: a private X server, waiting with a bound, screenshots.
# Sourced by each test with the path of kavri-app as $1; every test makes its own Xvfb on a
# display number no other server uses, and its own work folder.
set -euo pipefail

APP=$1
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
SAMPLE=$(dirname "$APP")/resources/sample.mp4
WORK=$(mktemp -d /tmp/kavri-screen.XXXXXX)
XVFB_PID=
APP_PID=

cleanup() {
  [[ -n $APP_PID ]] && kill -KILL "$APP_PID" 2>/dev/null || true
  [[ -n $XVFB_PID ]] && kill "$XVFB_PID" 2>/dev/null || true
  [[ -n $XVFB_PID ]] && wait "$XVFB_PID" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  for log in "$WORK"/*.log; do
    [[ -f $log ]] && { echo "--- $log" >&2; tail -n 40 "$log" >&2; }
  done
  exit 1
}

# Polls `condition` (a command) every 0.1 s until it succeeds; fails after `seconds`.
wait_for() {
  local seconds=$1 what=$2
  shift 2
  local tries=$((seconds * 10))
  until "$@"; do
    ((tries-- > 0)) || fail "timed out after ${seconds}s waiting for $what"
    sleep 0.1
  done
}

# Starts Xvfb at 1280x720 (or $1) on a display number it picks itself (-displayfd): the
# server takes a number no other server holds, so tests that start at once never share one.
# -noreset: by default the server starts over when its last client leaves, and a client that
# connects meanwhile (the window manager, right after xdpyinfo's check) cannot open it.
start_xvfb() {
  local size=${1:-1280x720}
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$WORK/display" \
    >"$WORK/xvfb.log" 2>&1 &
  XVFB_PID=$!
  wait_for_quiet 20 test -s "$WORK/display" || fail "Xvfb did not start"
  export DISPLAY=":$(head -n 1 "$WORK/display")"
  wait_for_quiet 10 xdpyinfo || fail "Xvfb does not answer on $DISPLAY"
}
wait_for_quiet() {
  local tries=$(($1 * 10))
  shift
  until "$@" >/dev/null 2>&1; do
    ((tries-- > 0)) || return 1
    sleep 0.1
  done
}

# Starts kavri-app in the background with a bundle of this folder; its standard output goes
# to $WORK/app.log, its standard error to $WORK/stderr.log.
start_app() {
  local bundle=$1
  shift
  sed -e "s|@SAMPLE@|file://$SAMPLE|g" -e "s|@EXIT@|${EXIT_AFTER:-no}|g" "$HERE/$bundle" \
    >"$WORK/$bundle"
  "$APP" --bundle "$WORK/$bundle" --home "$WORK/home" "$@" >"$WORK/app.log" 2>"$WORK/stderr.log" &
  APP_PID=$!
}

# Waits (bounded) for the application to end; sets STATUS.
wait_app() {
  local seconds=${1:-60}
  local tries=$((seconds * 10))
  while kill -0 "$APP_PID" 2>/dev/null; do
    ((tries-- > 0)) || fail "kavri-app did not end within ${seconds}s"
    sleep 0.1
  done
  STATUS=0
  wait "$APP_PID" || STATUS=$?
  APP_PID=
}

# The application's window: the one window whose name is "KavriApp".
app_window() {
  xdotool search --name '^KavriApp$' 2>/dev/null | head -n 1
}
has_log_line() {
  grep -qF -- "$1" "$WORK/app.log"
}
no_stderr() {
  [[ ! -s $WORK/stderr.log ]] || fail "kavri-app wrote to standard error: $(head -n 5 "$WORK/stderr.log")"
}
# The number of windows on the display (children of the root window).
window_count() {
  xwininfo -root -children | sed -n 's/^ *\([0-9]*\) child.*/\1/p'
}

screenshot() {
  import -window root "$WORK/$1.png"
}
# The standard deviation and the mean of a region WxH+X+Y of a screenshot, 0 to 1.
region_stats() {
  convert "$WORK/$1.png" -crop "$2" +repage -colorspace gray -format '%[fx:standard_deviation] %[fx:mean]' info:
}
# True when the region shows a picture: many different shades.
shows_picture() {
  local stats
  stats=$(region_stats "$1" "$2")
  awk -v s="${stats% *}" 'BEGIN { exit !(s > 0.08) }'
}
# True when the region is all white (the screen's background).
is_white() {
  local stats
  stats=$(region_stats "$1" "$2")
  awk -v s="${stats% *}" -v m="${stats#* }" 'BEGIN { exit !(s < 0.01 && m > 0.99) }'
}
