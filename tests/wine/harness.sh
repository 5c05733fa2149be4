# The shared part of the Wine end-to-end cases, sourced with host= (a Linux build with kesmo-sim
# and the modem-line library) and ports= (the folder of the prefix's COM links) set: a work
# folder removed at exit with every process started, a COM port of its own in $com, and
# simulators on pseudo-terminals.
sim=$host/sim/kesmo-sim
shim=$host/tests/wine/kesmo_wine_shim.so
work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

com=
for n in 1 2 3 4 5 6 7 8; do
    exec {lock}>"$ports/com$n.lock"
    if flock -n "$lock"; then
        com=$n
        break
    fi
    exec {lock}>&-
done
[ -n "$com" ] || fail "no free COM port"

# start NAME ARGS...: a simulator; its pseudo-terminal in ${NAME}_pty.
start() {
    local name=$1
    shift
    mkfifo "$work/$name.fifo"
    "$sim" "$@" >"$work/$name.fifo" 2>"$work/$name.log" &
    pids+=($!)
    local fd
    exec {fd}<"$work/$name.fifo"
    local pty
    read -r -t 10 -u "$fd" pty || fail "$name: the simulator gave no terminal"
    printf -v "${name}_pty" '%s' "$pty"
}

