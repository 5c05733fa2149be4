#!/bin/bash
# One kesmo-hub holding N simulated rooms behind one ser2net (default 64): how long until every
# room is online; at steady state the hub's resident memory, its CPU and how often each room's
# meters are new over a window; then what a client on a room's port waits for an exchange,
# beside the same exchange with a room of its own straight through ser2net; last, how long the
# rooms take to go offline when the device server stops, and to come back when it starts again.
# Run by hand: bench/hub/hub-bench.sh [BUILD_DIR] [ROOMS] [WINDOW_SECONDS]
set -euo pipefail

build=${1:-build/plain}
n=${2:-64}
window=${3:-30}
hub=$build/tools/kesmo-hub/kesmo-hub
sim=$build/sim/kesmo-sim
. "$(dirname "$0")/../lib.sh"
need_programs "$hub" "$sim" "$ser2net"

# Room n+1 is not the hub's: the client's exchanges with it are the baseline.
rooms_behind_ser2net "$((n + 1))" "$n"
direct_port=${ports[$n]}
printf '4711\n' | "$hub" "$work/venue.txt" --state-dir "$work/state" --set-pin staff >/dev/null
start=$(date +%s%N)
"$hub" "$work/venue.txt" --state-dir "$work/state" --base-port 0 --listen 127.0.0.1:0 \
    2>"$work/hub.log" &
hubpid=$!
pids+=("$hubpid")
until [ "$(grep -c ': online' "$work/hub.log" || true)" -ge "$n" ]; do
    kill -0 "$hubpid" || { cat "$work/hub.log"; exit 1; }
    sleep 0.05
done
online_ms=$(( ($(date +%s%N) - start) / 1000000 ))
sleep 5 # past the first reads, to the steady state

api=$(grep -o 'the API on 127\.0\.0\.1:[0-9]*' "$work/hub.log" | head -1 | sed 's/.*://')
jar=$work/cookies
curl -s -c "$jar" -H 'Content-Type: application/json' --data '{"pin":"4711"}' \
    "http://127.0.0.1:$api/api/login" >/dev/null
rooms() { curl -s -b "$jar" "http://127.0.0.1:$api/api/rooms"; }

ticks() { awk '{print $14 + $15}' "/proc/$hubpid/stat"; }
hz=$(getconf CLK_TCK)
rooms >"$work/rooms0.json"
t0=$(ticks)
sleep "$window"
t1=$(ticks)
rooms >"$work/rooms1.json"
rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$hubpid/status")
threads=$(awk '/^Threads:/ {print $2}' "/proc/$hubpid/status")
printf "rooms %d: all online after %d ms; steady state: RSS %.1f MB, %d threads, CPU %.1f %% of one core\n" \
    "$n" "$online_ms" "$(echo "$rss / 1024" | bc -l)" "$threads" \
    "$(echo "($t1 - $t0) * 100 / $hz / $window" | bc -l)"

# Meters new a second, per room: their version counts each reading that changed (the
# simulator's levels move with every reading).
python3 - "$work/rooms0.json" "$work/rooms1.json" "$window" <<'PY'
import json, statistics, sys
before = {r["name"]: r["meterVersion"] for r in json.load(open(sys.argv[1]))}
after = {r["name"]: r["meterVersion"] for r in json.load(open(sys.argv[2]))}
rates = [(after[k] - before[k]) / float(sys.argv[3]) for k in after]
print("meter updates a room a second: median %.1f, least %.1f, most %.1f"
      % (statistics.median(rates), min(rates), max(rates)))
PY

# A client's identity exchanges, one after another: through the hub's port of room 1, and
# straight through ser2net to the room the hub does not hold.
hub_port=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))[0]["hubPort"])' \
    "$work/rooms1.json")
python3 - "$hub_port" "$direct_port" <<'PY'
import socket, statistics, sys, time
frame = bytes([0xFF, 0x55, 0x03, 0x00, 0x7F, 0x00, 0x82])
def exchanges(port, count=200):
    s = socket.create_connection(("127.0.0.1", port))
    s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    waits = []
    for _ in range(count):
        t = time.perf_counter()
        s.sendall(frame)
        got = b""
        while len(got) < 8:
            chunk = s.recv(8 - len(got))
            if not chunk:
                sys.exit("port %d closed" % port)
            got += chunk
        waits.append((time.perf_counter() - t) * 1000)
    s.close()
    return waits
hub, direct = exchanges(int(sys.argv[1])), exchanges(int(sys.argv[2]))
print("client exchange through the hub: median %.2f ms, worst %.2f ms" % (statistics.median(hub), max(hub)))
print("client exchange straight:        median %.2f ms, worst %.2f ms" % (statistics.median(direct), max(direct)))
print("added by the hub:                median %.2f ms, worst %.2f ms"
      % (statistics.median(hub) - statistics.median(direct), max(hub) - max(direct)))
PY

# The device server stopped, then started again on the same ports: how long until every room
# is offline, and until every room is back by itself.
count() { grep -c ": $1\$" "$work/hub.log" || true; }
online_before=$(count online)
start=$(date +%s%N)
kill "$server"
wait "$server" 2>/dev/null || true
until [ "$(count offline)" -ge "$n" ]; do sleep 0.05; done
offline_ms=$(( ($(date +%s%N) - start) / 1000000 ))
start=$(date +%s%N)
"$ser2net" -n -u -c "$work/ser2net.yaml" -P "$work/ser2net.pid" >>"$work/ser2net.log" 2>&1 &
pids+=($!)
until [ "$(count online)" -ge "$((online_before + n))" ]; do sleep 0.05; done
printf "ser2net stopped: every room offline after %d ms; restarted: every room back after %d ms\n" \
    "$offline_ms" "$(( ($(date +%s%N) - start) / 1000000 ))"
