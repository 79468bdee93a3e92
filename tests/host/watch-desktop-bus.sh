#!/usr/bin/env bash
# kavri-app --watch on the real engine keeps its name on the desktop bus across a reload: the
# desktop's media controls (playerctl, on a private session bus) see the same player before
# and after, with the new run's title. Every wait is on what was printed or answered, with a
# generous limit.
#   bash tests/host/watch-desktop-bus.sh KAVRI_APP SAMPLE WORK
set -euo pipefail
if [[ -z "${DBUS_SESSION_BUS_ADDRESS:-}" || -z "${KAVRI_PRIVATE_BUS:-}" ]]; then
  exec env KAVRI_PRIVATE_BUS=1 dbus-run-session -- bash "$0" "$@"
fi
app=$1
sample=$2
work=$3
rm -rf "$work"
mkdir -p "$work/home"
bundle="$work/app.jsbundle"
log="$work/app.log"
fail() {
  echo "FAIL: $*" >&2
  grep -v '^\[trace\]' "$log" >&2 || true
  exit 1
}
write_run() {
  cat > "$work/next.jsbundle" <<JS
Kavri.registerApp("KavriApp", (props, rootViewTag) => {
  const video = Kavri.createElement("RCTVideo", rootViewTag);
  Kavri.addListener(video, "onVideoLoad", () => console.log("run $1 loaded"));
  Kavri.setProperties(video, { src: { uri: "file://$sample", metadata: { title: "Run $1" } },
                               showNotificationControls: true, repeat: true });
});
JS
  mv "$work/next.jsbundle" "$bundle"
}
# until CHECK succeeds (at most 60 s)
wait_until() {
  local what=$1
  shift
  for _ in $(seq 600); do
    "$@" > /dev/null 2>&1 && return 0
    kill -0 "$pid" 2>/dev/null || fail "kavri-app ended before $what"
    sleep 0.1
  done
  fail "no $what within 60 s"
}
title_is() { [[ $(playerctl metadata xesam:title 2>/dev/null) == "$1" ]]; }

write_run 1
"$app" --watch --untimed --bundle "$bundle" --home "$work/home" > "$log" 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT
wait_until "the first run's title on the bus" title_is "Run 1"
before=$(playerctl -l)
write_run 2
wait_until "the second run" grep -qF "run 2 loaded" "$log"
wait_until "the second run's title on the bus" title_is "Run 2"
after=$(playerctl -l)
[[ "$before" == "$after" ]] || fail "the player on the bus changed: $before, then $after"
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
trap - EXIT
[[ $status == 143 ]] || fail "ended with $status after SIGTERM, not 143"
echo "one player on the bus ($after) across the reload"
