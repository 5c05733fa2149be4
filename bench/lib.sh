# Shared by the bench scripts that put simulated rooms behind one ser2net. Sourced after
# `set -euo pipefail`; it makes a scratch folder `work`, and what is started into `pids` is
# stopped, and the folder removed, when the script ends.

ser2net=$(command -v ser2net || echo /usr/sbin/ser2net)

need_programs() { # program...
    for program in "$@"; do
        [ -x "$program" ] || { echo "missing $program" >&2; exit 1; }
    done
}

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# Free loopback ports, bound together so that they differ.
free_ports() { # count
    python3 - "$1" <<'PY'
import socket, sys
socks = [socket.socket() for _ in range(int(sys.argv[1]))]
for s in socks: s.bind(("127.0.0.1", 0))
print(" ".join(str(s.getsockname()[1]) for s in socks))
for s in socks: s.close()
PY
}

# Starts `count` simulators (the program `sim`) behind one ser2net: `ports` holds their
# ports, `server` the server's process, and $work/venue.txt names the first `rooms` of them
# (default all) room1, room2, ...
rooms_behind_ser2net() { # count [rooms]
    local count=$1 named=${2:-$1} i
    local -a ptys=()
    for i in $(seq "$count"); do
        "$sim" >"$work/sim.$i" 2>&1 &
        pids+=($!)
    done
    for i in $(seq "$count"); do
        for _ in $(seq 250); do
            [ -s "$work/sim.$i" ] && break
            sleep 0.02
        done
        ptys+=("$(head -1 "$work/sim.$i")")
    done
    read -r -a ports <<<"$(free_ports "$count")"
    : >"$work/ser2net.yaml"
    : >"$work/venue.txt"
    for i in $(seq 0 $((count - 1))); do
        printf 'connection: &r%d\n  accepter: tcp,127.0.0.1,%d\n  connector: serialdev,%s,115200n81,local\n' \
            "$i" "${ports[$i]}" "${ptys[$i]}" >>"$work/ser2net.yaml"
        [ "$i" -lt "$named" ] && echo "room$((i + 1)) tcp://127.0.0.1:${ports[$i]}" >>"$work/venue.txt"
    done
    "$ser2net" -n -u -c "$work/ser2net.yaml" -P "$work/ser2net.pid" >"$work/ser2net.log" 2>&1 &
    server=$!
    pids+=("$server")
    sleep 1 # the server takes its ports
}

# Stops the simulators and the server started so far.
stop_rooms() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    pids=()
}
