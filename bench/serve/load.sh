#!/usr/bin/env bash
# The log robot under load (scripts/bench.sh serve): 200 entrants at once each send a real-sized log and
# confirm it, against `zorvant serve` on a free port of the loopback, three times, each on a fresh database.
# The logs are a contest of bench/make_contest.py (220 stations, about 1 000 contacts a log; written once).
# Each run adds a line of bench/serve/load.cpp's to RESULTS/serve.txt; the run fails when an entrant got no
# answer or a confirmed log is missing from the database.
# Given a folder of a whole contest's logs, the sponsor's check and publish of it too (bench/serve/publish.cpp,
# three publishes on one database), beside `zorvant check` of the same folder (best of three), with the
# machine's load around them.
#
# usage: bench/serve/load.sh BUILD_FOLDER RESULTS_FOLDER [CONTEST_LOGS]   (BUILD_FOLDER/native holds the
#        built tree)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build=$1
results=$2
whole=${3:-}
native="$build/native"
contest="$build/bench-logs/contest-serve"
work="$build/bench-serve"

if [ ! -f "$contest/truth.tsv" ] || [ "$root/bench/make_contest.py" -nt "$contest/truth.tsv" ]; then
  echo "bench: writing a contest of 220 stations, about 1 000 contacts a log"
  rm -rf "$contest"
  python3 "$root/bench/make_contest.py" 220 "$contest/logs" --contacts 220000 --truth "$contest/truth.tsv.part"
  mv "$contest/truth.tsv.part" "$contest/truth.tsv"
fi
cmake -S "$root" -B "$native" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$native" -j "${JOBS:-2}" --target zorvant zorvant_serve_load zorvant_serve_publish >/dev/null
if ! "$native/bin/zorvant" serve --help >/dev/null 2>&1; then
  echo "bench: zorvant serve is not built here (libcpp-httplib-dev, libsqlite3-dev missing)" >&2
  exit 1
fi

# start_server DATA: a fresh zorvant serve over the folder DATA on a free port; sets $server and $port
# ($port empty when it never said where it listens).
start_server() {
  rm -rf "$1"
  # Emptied here, not by the server's redirection: that happens in the background, and the port looked for
  # below could otherwise be the last run's.
  : >"$work/server.out"
  "$native/bin/zorvant" serve --data "$1" --start "2026-03-14 14:00" --listen 127.0.0.1:0 \
    --key bench-serve-key-0001 >"$work/server.out" 2>&1 &
  server=$!
  port=""
  for _ in $(seq 100); do
    port=$(sed -n 's|.*listening on http://127.0.0.1:\([0-9]*\)/.*|\1|p' "$work/server.out")
    [ -n "$port" ] && break
    sleep 0.1
  done
}

# stop_server RC: stops it, and ends the bench with the server's last words when the run beside it failed.
stop_server() {
  kill "$server"
  wait "$server" || true
  if [ "$1" -ne 0 ]; then
    tail -n 5 "$work/server.out" "$results/serve.txt" >&2
    exit 1
  fi
}

echo "bench: 200 uploads at once against zorvant serve, three runs"
mkdir -p "$work" "$results"
for round in 1 2 3; do
  data="$work/data-$round"
  start_server "$data"
  rc=0
  [ -n "$port" ] && "$native/bin/zorvant_serve_load" --port "$port" --logs "$contest/logs" --data "$data" \
    --entrants 200 >>"$results/serve.txt" || rc=1
  stop_server $rc
done

# A flood of the largest logs, every line a problem, never confirmed: the robot's memory must stay within its
# bound on waiting answers (and answer "busy" past it) rather than grow with the flood.
echo "bench: 110 logs of 5 MB never confirmed against zorvant serve"
python3 "$root/bench/serve/flood.py" "$native/bin/zorvant" --logs 110 --clients 4 >>"$results/serve.txt"

[ -n "$whole" ] || exit 0
# The sponsor's publish is the cross-check of `zorvant check` and the writing of what it found: the two are
# timed side by side, the publish's memory being the server's peak while it runs.
echo "bench: check and publish of $(ls "$whole" | wc -l) logs sent to zorvant serve, beside zorvant check of them"
echo "publish-load before $(cut -d' ' -f1-3 /proc/loadavg)" >>"$results/serve.txt"
data="$work/data-publish"
start_server "$data"
rc=0
[ -n "$port" ] && "$native/bin/zorvant_serve_publish" --port "$port" --pid "$server" --key bench-serve-key-0001 \
  --logs "$whole" --rounds 3 >>"$results/serve.txt" || rc=1
stop_server $rc
rm -rf "$data"
run="$work/check"
for round in 1 2 3; do
  rm -rf "$run" && mkdir -p "$run"
  started=$EPOCHREALTIME
  (cd "$run" && /usr/bin/time -f "%M" -o "$run/peak.txt" "$native/bin/zorvant" check "$whole" \
    --start "2026-03-14 14:00" --out reports >/dev/null 2>"$run/err.txt") || { cat "$run/err.txt" >&2; exit 1; }
  ended=$EPOCHREALTIME
  echo "publish-check $(ls "$whole" | wc -l) $(awk "BEGIN { print $ended - $started }") $(cat "$run/peak.txt")" \
    >>"$results/serve.txt"
done
echo "publish-load after $(cut -d' ' -f1-3 /proc/loadavg)" >>"$results/serve.txt"
