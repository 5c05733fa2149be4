#!/bin/bash
# The real editor beside a bare Qt window of the same size, each under Xvfb with the xcb platform
# as a technician's desktop runs it: start to a mapped window, resident memory once connected to
# a simulated processor (all of it and the anonymous part), and CPU while it sits idle on its
# first page. Run by hand: bench/shell/xvfb-weight.sh [BUILD_DIR] [RUNS] [IDLE_SECONDS]
set -euo pipefail

build=${1:-build/plain}
runs=${2:-3}
idle=${3:-30}
settle=5
kesmo=$build/kesmo
bare=$build/bench/shell/kesmo-bare-window
weigh=$build/bench/shell/kesmo-window-weight
sim=$build/sim/kesmo-sim
for program in "$kesmo" "$bare" "$weigh" "$sim"; do
    [ -x "$program" ] || { echo "missing $program (build with benchmarks)" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null; wait; rm -rf "$work"' EXIT

display=:$((90 + RANDOM % 400))
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
"$sim" >"$work/sim.out" 2>/dev/null &
for _ in $(seq 100); do
    [ -s "$work/sim.out" ] && DISPLAY=$display xwininfo -root >/dev/null 2>&1 && break
    sleep 0.1
done
pty=$(head -1 "$work/sim.out")

# Its own folders, so that no setting or recovery file of the user's changes what is measured.
export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_STATE_HOME=$work/state
export XDG_CACHE_HOME=$work/cache DISPLAY=$display QT_QPA_PLATFORM=xcb
size=""
for run in $(seq "$runs"); do
    line=$(KESMO_PORTS=$pty "$weigh" "$settle" "$idle" "$kesmo" --language en)
    echo "kesmo run $run: $line"
    size=$(sed -E 's/.*size=([0-9]+)x([0-9]+).*/\1 \2/' <<<"$line")
    line=$("$weigh" "$settle" "$idle" "$bare" $size)
    echo "bare  run $run: $line"
done
