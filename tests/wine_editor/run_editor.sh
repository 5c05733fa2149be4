#!/usr/bin/env bash
# The editor for Windows under Wine on an X server of its own, against kesmo-sim through a COM
# port of the prefix: CASE HOST_BUILD KESMO_EXE PORTS [INSTALLER].
#   window     kesmo.exe reads the simulator under its progress window; a mouse drag of a band's
#              gain on the Music page, made with xdotool, reaches the simulator; pictures of the
#              window in English and Chinese go to KESMO_SHOT_DIR when it names a folder.
#   installer  INSTALLER /S installs; the installed kesmo-cli.exe answers --version and the
#              installed kesmo.exe reads the simulator; the uninstaller, silent, removes what was
#              installed, files and Start-menu entry.
set -euo pipefail
case=$1 host=$2 exe=$3 ports=$4 installer=${5:-}
. "$(dirname "$0")/../wine/harness.sh"
cli=$host/tools/kesmo-cli/kesmo-cli
shots=${KESMO_SHOT_DIR:-$work}

# until SECONDS COMMAND...: polls what another process brings about; false when it never does.
until_true() {
    local end=$((SECONDS + $1))
    shift
    until "$@"; do
        [ "$SECONDS" -lt "$end" ] || return 1
        sleep 0.1
    done
}

# The X server of the Wine session (scripts/windows starts one for it: the session's desktop
# process keeps the display it was started with), or one of its own, which serves only when no
# session runs yet: one started without a display shows no window on it.
if [ -z "${DISPLAY:-}" ]; then
    Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
    pids+=($!)
    until_true 20 test -s "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
    export DISPLAY=:$(cat "$work/display")
fi

# editor LANGUAGE [EXE]: kesmo.exe on COMn; its process in $editor.
editor() {
    (cd "$work" && KESMO_PORTS=COM$com LD_PRELOAD=$shim exec wine "${2:-$exe}" --language "$1" \
        </dev/null >"$work/kesmo-$1.log" 2>&1) &
    editor=$!
    pids+=($editor)
}
visible() { xdotool search --onlyvisible --name "$1" 2>/dev/null; }
# The main window's title names the port; any other window shown is the progress window.
others() { [ "$(visible . | wc -l)" -gt "$(visible "COM$com" | wc -l)" ]; }
connected() { [ -n "$(visible "COM$com")" ] && ! others && grep -q '^> FF 55 .. 00 81 ' "$work/dut.log"; }
# read_out: the editor reads the device under its progress window and settles.
read_out() {
    until_true 60 others || fail "no progress window: $(cat "$work"/kesmo-*.log)"
    until_true 90 connected || fail "the editor did not read the device: $(cat "$work"/kesmo-*.log)"
    window=$(visible "COM$com" | head -1)
}
# close: Windows' close request, as the task manager sends it; the editor ends by itself.
close() {
    wine taskkill /im "$(basename "${1:-$exe}")" </dev/null >/dev/null 2>&1
    until_true 30 eval '! kill -0 "$editor" 2>/dev/null' || fail "the editor did not close"
}
shot() { import -window root "$shots/$1.png"; }
# The gain of the first band of the left music channel, as the device holds it.
device_gain() {
    rm -f "$work/now.dia"
    "$cli" --quiet --port "$dut_pty" read "$work/now.dia" >/dev/null || fail "kesmo-cli read"
    "$cli" dump "$work/now.dia" | grep -F 'musicLeft.eq[0].gain ='
}

start dut --verbose
ln -sfn "$dut_pty" "$ports/com$com"
case $case in
window)
    before=$(device_gain)
    editor en
    read_out
    shot kesmo-en-system
    # Offsets in the window, laid out in dialog units of the layout's font: the Music tab, then
    # the thumb of band 1's gain slider dragged up past its top.
    xdotool mousemove --window "$window" 29 38 click 1
    shot kesmo-en-music
    xdotool mousemove --window "$window" 90 168 mousedown 1 mousemove --window "$window" 90 150 \
        mousemove --window "$window" 90 130 mousemove --window "$window" 90 110 mouseup 1
    until_true 20 grep -q '^< FF 55 .. 00 03 ' "$work/dut.log" || fail "no write reached the device"
    shot kesmo-en-gain
    close
    after=$(device_gain)
    [ "$after" != "$before" ] || fail "the gain stayed: $after"
    [[ "$after" == *"(12.0 dB)" ]] || fail "the gain is not the top of its range: $after"

    editor zh
    read_out
    shot kesmo-zh-system
    xdotool mousemove --window "$window" 29 38 click 1
    shot kesmo-zh-music
    close
    ;;
installer)
    [ -f "$installer" ] || fail "no installer $installer"
    folder='C:\Program Files\Kesmo'
    unix=$(winepath -u "$folder" 2>/dev/null)
    menu=$(winepath -u 'C:\ProgramData\Microsoft\Windows\Start Menu\Programs\Kesmo' 2>/dev/null)
    wine "$installer" /S </dev/null >/dev/null 2>&1 || fail "the installer failed"
    for f in kesmo.exe kesmo-cli.exe Qt6Core.dll platforms/qwindows.dll uninstall.exe; do
        [ -f "$unix/$f" ] || fail "not installed: $f"
    done
    [ -f "$menu/Kesmo.lnk" ] || fail "no Start-menu entry in $menu"
    version=$(wine "$unix/kesmo-cli.exe" --version </dev/null 2>&1 | tr -d '\r')
    [[ "$version" == kesmo-cli\ * ]] || fail "kesmo-cli.exe --version: $version"
    editor en "$unix/kesmo.exe"
    read_out
    close "$unix/kesmo.exe"
    wine "$unix/uninstall.exe" /S </dev/null >/dev/null 2>&1 || fail "the uninstaller failed"
    # The silent uninstaller goes on in a copy of itself, after the first has returned.
    gone() { [ ! -e "$unix" ] && [ ! -e "$menu" ]; }
    until_true 30 gone || fail "left behind: $(find "$unix" "$menu" 2>/dev/null | head)"
    ;;
*)
    fail "no case $case"
    ;;
esac
echo "$case: passed on COM$com"
