#!/bin/bash
# One kesmo-hub holding N simulated rooms behind one ser2net (default 64): how long until every
# room is online, then the hub's resident memory and its CPU over a window at steady state.
# Run by hand: bench/hub/hub-bench.sh [BUILD_DIR] [ROOMS] [WINDOW_SECONDS]
set -euo pipefail

build=${1:-build/plain}
n=${2:-64}
window=${3:-30}
hub=$build/tools/kesmo-hub/kesmo-hub
sim=$build/sim/kesmo-sim
ser2net=$(command -v ser2net || echo /usr/sbin/ser2net)
for program in "$hub" "$sim" "$ser2net"; do
    [ -x "$program" ] || { echo "missing $program" >&2; exit 1; }
done

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

ports=$(python3 - "$n" <<'PY'
import socket, sys
socks = [socket.socket() for _ in range(int(sys.argv[1]))]
for s in socks: s.bind(("127.0.0.1", 0))
print(" ".join(str(s.getsockname()[1]) for s in socks))
for s in socks: s.close()
PY
)
read -r -a ports <<<"$ports"
for i in $(seq "$n"); do
    "$sim" >"$work/sim.$i" 2>&1 &
    pids+=($!)
done
: >"$work/ser2net.yaml"
: >"$work/venue.txt"
for i in $(seq "$n"); do
    until [ -s "$work/sim.$i" ]; do sleep 0.02; done
    printf 'connection: &r%d\n  accepter: tcp,127.0.0.1,%d\n  connector: serialdev,%s,115200n81,local\n' \
        "$i" "${ports[$((i - 1))]}" "$(head -1 "$work/sim.$i")" >>"$work/ser2net.yaml"
    echo "room$i tcp://127.0.0.1:${ports[$((i - 1))]}" >>"$work/venue.txt"
done
"$ser2net" -n -u -c "$work/ser2net.yaml" -P "$work/ser2net.pid" >"$work/ser2net.log" 2>&1 &
pids+=($!)
sleep 1

start=$(date +%s%N)
"$hub" "$work/venue.txt" --state-dir "$work/state" --base-port 17001 --listen 127.0.0.1:0 \
    2>"$work/hub.log" &
hubpid=$!
pids+=("$hubpid")
until [ "$(grep -c ': online' "$work/hub.log" || true)" -ge "$n" ]; do
    kill -0 "$hubpid" || { cat "$work/hub.log"; exit 1; }
    sleep 0.05
done
online_ms=$(( ($(date +%s%N) - start) / 1000000 ))
sleep 5 # past the first reads, to the steady state

ticks() { awk '{print $14 + $15}' "/proc/$hubpid/stat"; }
hz=$(getconf CLK_TCK)
t0=$(ticks)
sleep "$window"
t1=$(ticks)
rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$hubpid/status")
threads=$(awk '/^Threads:/ {print $2}' "/proc/$hubpid/status")
printf "rooms %d: all online after %d ms; steady state: RSS %.1f MB, %d threads, CPU %.1f %% of one core\n" \
    "$n" "$online_ms" "$(echo "$rss / 1024" | bc -l)" "$threads" \
    "$(echo "($t1 - $t0) * 100 / $hz / $window" | bc -l)"
