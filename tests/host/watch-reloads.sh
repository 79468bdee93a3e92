#!/usr/bin/env bash
# kavri-app --watch: a bundle rewritten under the running application runs again in the same
# process, the last run's element removed and its timers gone; a bundle with an error is
# printed and the watch goes on; the next good bundle runs. Every wait is on what the
# application printed, with a generous limit.
#   bash tests/host/watch-reloads.sh KAVRI_APP WORK
set -euo pipefail
app=$1
work=$2
rm -rf "$work"
mkdir -p "$work/home"
echo '{}' > "$work/catalog.json"
bundle="$work/app.jsbundle"
log="$work/app.log"

fail() {
  echo "FAIL: $*" >&2
  echo "--- app.log" >&2
  cat "$log" >&2 || true
  exit 1
}
# write_run N MS: a bundle whose run N shows one element and has a timer that prints after MS
# milliseconds (a minute for the runs that the next one replaces long before).
write_run() {
  cat > "$work/next.jsbundle" <<JS
Kavri.registerApp("KavriApp", (props, rootViewTag) => {
  Kavri.createElement("RCTVideo", rootViewTag);
  console.log("run $1 started");
  setTimeout(() => console.log("run $1 still here"), $2);
});
JS
  mv "$work/next.jsbundle" "$bundle"  # a bundler's rename, seen as a write
}
# wait_for TEXT: until the log has TEXT (at most 60 s); prints how long it took (polled every
# 0.1 s, so to within that).
wait_for() {
  local start
  start=$(date +%s%N)
  for _ in $(seq 600); do
    if grep -qF -- "$1" "$log"; then
      echo "\"$1\" after $((($(date +%s%N) - start) / 1000000)) ms"
      return 0
    fi
    kill -0 "$pid" 2>/dev/null || fail "kavri-app ended before \"$1\""
    sleep 0.1
  done
  fail "no \"$1\" within 60 s"
}

write_run 1 60000
"$app" --watch --engine sim --catalog "$work/catalog.json" --bundle "$bundle" \
  --home "$work/home" > "$log" 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT
wait_for "run 1 started"
wait_for "Watching $bundle"

write_run 2 60000
wait_for "run 2 started"
grep -qF "Reloading the script bundle (1 element of the last run removed)" "$log" ||
  fail "the reload did not say it removed the last run's element"

printf 'Kavri.registerApp("KavriApp", () => {\n  let x = ;\n});\n' > "$bundle"  # in place
wait_for "Uncaught SyntaxError"
wait_for "The script ended with status 1; it runs again when the bundle changes"

write_run 3 100
wait_for "run 3 started"
wait_for "run 3 still here"

kill -TERM "$pid"
status=0
wait "$pid" || status=$?
trap - EXIT
[[ $status == 143 ]] || fail "ended with $status after SIGTERM, not 143"
# The runs replaced before their timers fired never printed again.
for run in 1 2; do
  ! grep -qF "run $run still here" "$log" || fail "run $run's timer outlived its run"
done
[[ $(grep -c "^\[info\] Running \"KavriApp\"" "$log") == 4 ]] ||
  fail "the bundle did not run four times in one process"
echo "four runs in one process, each replacing the last"
