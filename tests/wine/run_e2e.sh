#!/usr/bin/env bash
# One case of kesmo-cli.exe under Wine against kesmo-sim: CASE HOST_BUILD KESMO_CLI_EXE PORTS.
# The prefix maps COM1..COM8 to PORTS/com1..com8; a case takes the first port whose lock it
# gets and points it at its simulator's pseudo-terminal. The Linux kesmo-cli, against a second
# simulator, is the reference the Windows program's files and outputs must equal.
set -euo pipefail
case=$1 host=$2 exe=$3 ports=$4
cli=$host/tools/kesmo-cli/kesmo-cli
. "$(dirname "$0")/harness.sh"

# win OUT ARGS...: kesmo-cli.exe through COMn in the work folder; its exit status in $status.
port=(--port "COM$com")
win() {
    local out=$1
    shift
    status=0
    (cd "$work/win" && LD_PRELOAD=$shim wine "$exe" --quiet "${port[@]}" "$@" \
        </dev/null >"$work/$out.out" 2>"$work/$out.err") || status=$?
    # The C library of Windows ends lines with CR LF.
    sed -i 's/\r$//' "$work/$out.out" "$work/$out.err"
}
# lin OUT ARGS...: the Linux kesmo-cli on the reference simulator.
lin() {
    local out=$1
    shift
    status=0
    (cd "$work/lin" && "$cli" --quiet --port "$ref_pty" "$@" \
        </dev/null >"$work/$out.out" 2>"$work/$out.err") || status=$?
}
same() { # the two files are equal, byte for byte
    cmp "$1" "$2" >&2 || fail "$1 and $2 differ"
}
expect_status() { # WANT WHAT
    [ "$status" = "$1" ] || fail "$2: exit $status, not $1: $(cat "$work/$2.err")"
}

mkdir -p "$work/win" "$work/lin"
case $case in
parity)
    start dut
    start ref
    ln -sfn "$dut_pty" "$ports/com$com"
    # The same work on both sides, one after the other on each, both sides at once.
    steps=("status" "read r1.dia" "set musicLeft.eq[0].gain=130 system.musicVolume=40"
           "read r2.dia" "write r1.dia" "read r3.dia" "backup b1.dat" "restore b1.dat"
           "backup b2.dat")
    run_side() { # win|lin
        local side=$1 i=0
        for step in "${steps[@]}"; do
            i=$((i + 1))
            # shellcheck disable=SC2086
            $side "$side$i" $step
            [ "$status" = 0 ] || { echo "$side: $step: exit $status" >"$work/$side.failed"; return; }
        done
    }
    run_side win &
    winSide=$!
    run_side lin
    wait "$winSide"
    for side in win lin; do
        [ ! -f "$work/$side.failed" ] || fail "$(cat "$work/$side.failed")"
    done
    for i in $(seq ${#steps[@]}); do
        same "$work/win$i.out" "$work/lin$i.out"
    done
    for f in r1.dia r2.dia r3.dia b1.dat b2.dat; do
        same "$work/win/$f" "$work/lin/$f"
    done
    cmp -s "$work/win/r1.dia" "$work/win/r2.dia" && fail "set changed nothing"
    # Writing the first reading back undoes the set; the file's sum byte at the end may differ.
    cmp -n 2777 "$work/win/r1.dia" "$work/win/r3.dia" >&2 || fail "write did not undo set"
    ;;
hangup)
    # The simulator hangs up at the first mode the backup reads.
    start dut --fault HangUp@130/1
    ln -sfn "$dut_pty" "$ports/com$com"
    win backup backup lost.dat
    expect_status 4 backup
    [ ! -e "$work/win/lost.dat" ] || fail "a lost backup left a file"
    ;;
silent)
    start dut --fault Silent
    ln -sfn "$dut_pty" "$ports/com$com"
    win status status
    expect_status 3 status
    ;;
dump)
    start ref
    lin read read 中文.dia
    expect_status 0 read
    cp "$work/lin/中文.dia" "$work/win/中文.dia"
    lin dumpLin dump 中文.dia
    expect_status 0 dumpLin
    win dumpWin dump 中文.dia
    expect_status 0 dumpWin
    [ -s "$work/dumpWin.out" ] || fail "dump printed nothing"
    same "$work/dumpWin.out" "$work/dumpLin.out"
    ;;
ports)
    # No --port: KESMO_PORTS names the port, as technicians' scripts do.
    start dut
    ln -sfn "$dut_pty" "$ports/com$com"
    port=()
    export KESMO_PORTS=COM$com
    win ports ports
    expect_status 0 ports
    [ "$(head -1 "$work/ports.out" | cut -f1)" = "COM$com" ] || fail "ports: $(cat "$work/ports.out")"
    win status status
    expect_status 0 status
    ref_pty=$dut_pty
    lin statusLin status
    expect_status 0 statusLin
    same "$work/status.out" "$work/statusLin.out"
    ;;
*)
    fail "no case $case"
    ;;
esac
echo "$case: passed on COM$com"
