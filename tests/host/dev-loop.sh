#!/usr/bin/env bash
# scripts/dev: a TypeScript source saved under the running application is bundled again and
# runs in the same process; a save with a type error is refused and the last bundle keeps
# running. Every wait is on what was printed, with a generous limit.
#   bash tests/host/dev-loop.sh KAVRI_APP WORK
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
app=$1
work=$2
rm -rf "$work"
mkdir -p "$work/src" "$work/home"
echo '{}' > "$work/catalog.json"
log="$work/dev.log"
fail() {
  echo "FAIL: $*" >&2
  echo "--- dev.log" >&2
  cat "$log" >&2 || true
  exit 1
}
# save VERSION [EXTRA]: the application's source, printing its version.
save() {
  cat > "$work/src/app.ts.next" <<TS
Kavri.registerApp("KavriApp", (props, rootViewTag) => {
  const version: number = $1;
  console.log(\`version \${version}\`);
  Kavri.createElement("RCTVideo", rootViewTag);${2:-}
});
TS
  mv "$work/src/app.ts.next" "$work/src/app.ts"
}
wait_for() {
  for _ in $(seq 1200); do
    grep -qF -- "$1" "$log" && return 0
    kill -0 "$pid" 2>/dev/null || fail "scripts/dev ended before \"$1\""
    sleep 0.1
  done
  fail "no \"$1\" within 120 s"
}

save 1
KAVRI_APP="$app" KAVRI_DEV_DIR="$work/dev" bash "$root/scripts/dev" "$work/src/app.ts" --engine sim \
  --catalog "$work/catalog.json" --home "$work/home" > "$log" 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT
wait_for "version 1"
save 2
wait_for "version 2"
save 3 $'\n  const wrong: string = 3;'
wait_for "does not type-check; nothing written"
save 4
wait_for "version 4"
grep -qF "version 3" "$log" && fail "the save with a type error ran"
[[ $(grep -c '^\[info\] Running "KavriApp"' "$log") == 3 ]] || fail "not three runs in one process"
kill -TERM "$pid"
wait "$pid" 2>/dev/null || true
trap - EXIT
echo "three saves ran in one process; the one with a type error did not"
