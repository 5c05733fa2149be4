#!/bin/bash
# Times `kesmo-cli venue status` and `venue backup` of 1, 8 and 32 simulated rooms behind one
# ser2net (--jobs 32) and samples the resident memory of kesmo-cli and its room processes
# together. Run by hand: bench/venue/venue-bench.sh [BUILD_DIR] [ROOM_COUNTS...]
set -euo pipefail

build=${1:-build/plain}
shift || true
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(1 8 32)
cli=$build/tools/kesmo-cli/kesmo-cli
sim=$build/sim/kesmo-sim
. "$(dirname "$0")/../lib.sh"
need_programs "$cli" "$sim" "$ser2net"

# Resident kB of a process and its children: the sum of their RSS, which counts the shared
# libraries once per process, and the sum of their proportional shares (PSS), which counts them
# once in all.
tree_memory() {
    local rss=0 pss=0 r p
    for pid in "$1" $(pgrep -P "$1" || true); do
        read -r r p < <(awk '/^Rss:/ {r=$2} /^Pss:/ {p=$2} END {print r+0, p+0}' \
            "/proc/$pid/smaps_rollup" 2>/dev/null || echo "0 0")
        rss=$((rss + ${r:-0}))
        pss=$((pss + ${p:-0}))
    done
    echo "$rss $pss"
}

# Runs kesmo-cli with the arguments; prints milliseconds, peak RSS and PSS kB, exit status.
measure() {
    local start end peak=0 peakPss=0 rss pss status
    start=$(date +%s%N)
    "$cli" "$@" >"$work/out" 2>"$work/err" &
    local pid=$!
    while kill -0 "$pid" 2>/dev/null; do
        read -r rss pss <<<"$(tree_memory "$pid")"
        [ "$rss" -gt "$peak" ] && peak=$rss
        [ "$pss" -gt "$peakPss" ] && peakPss=$pss
        sleep 0.05
    done
    status=0
    wait "$pid" || status=$?
    end=$(date +%s%N)
    echo "$(( (end - start) / 1000000 )) $peak $peakPss $status"
}

printf "%-6s %-8s %10s %12s %12s %6s\n" rooms command seconds "peak RSS MB" "peak PSS MB" exit
for n in "${counts[@]}"; do
    rooms_behind_ser2net "$n"
    for command in status backup; do
        args=(venue "$work/venue.txt" "$command" --jobs 32)
        [ "$command" = backup ] && args+=("$work/backups.$n")
        read -r ms kb pkb status <<<"$(measure "${args[@]}")"
        printf "%-6s %-8s %10.1f %12.1f %12.1f %6s\n" "$n" "$command" "$(echo "$ms / 1000" | bc -l)" \
            "$(echo "$kb / 1024" | bc -l)" "$(echo "$pkb / 1024" | bc -l)" "$status"
    done
    stop_rooms
done
