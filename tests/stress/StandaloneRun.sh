#!/usr/bin/env bash
# The standalone program as a player uses it, on a virtual X server of its own
# with no sound card: plays the on-screen keyboard with the mouse and with
# synthesised key presses, saves a patch, asks for a new sound, saves that,
# loads the first patch back and quits with the window's close button. It
# must quit cleanly within a few seconds, having saved its state.
#
#   StandaloneRun.sh <standalone program> <output PNG>
#
# The output PNG is the screen just before quitting; the wall time of "New
# sound" (from the menu's Return key to the new name in the preset box) is
# printed. Exits 77 (skipped) when the X tools are missing.
set -euo pipefail

program=$1
output=$2

convert=convert
[ -x /usr/bin/convert ] && convert=/usr/bin/convert
driver="$(cd "$(dirname "$0")/../standalone" && pwd)/StandaloneDriver.sh"
source "$driver"
need_tools xvfb-run xwd xwininfo xdotool "$convert" compare

mkdir -p "$(dirname "$output")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat > "$work/inside.sh" <<'INSIDE'
set -uo pipefail
program=$1
output=$2
work=$3
convert=$4
source "$5"

# A fresh home, with the documents folder a desktop account has: no settings
# or patches from earlier runs, none left behind.
export HOME="$work/home"
mkdir -p "$HOME/Documents"

fail() { echo "FAILED: $*"; [ -f "$work/screen.png" ] && cp "$work/screen.png" "$output"; kill "$pid" 2> /dev/null; exit 1; }

# The framework's own file chooser, whichever desktop choosers are installed.
PATH=$(path_without zenity kdialog) "$program" > "$work/program.log" 2>&1 &
pid=$!

patches() { find "$HOME" -name '*.dorrik' | sort; }

# The window, and the editor inside it below the title bar.
find_editor
case $? in
    2) cat "$work/program.log"; fail "the program ended early" ;;
    1) fail "no window" ;;
esac
echo "window $window ${w}x${h}+$x+$y, editor at $left,$top"
sleep 1

# Figures: the process's CPU time over 3 s with the editor open and idle (no
# sound card, so no audio thread and no body views), as a share of one core.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
ticks_before=$(cpu_ticks); wall_before=$(now)
sleep 3
ticks_after=$(cpu_ticks); wall_after=$(now)
echo "idle with the editor open: $(awk "BEGIN { printf \"%.1f\", 100 * ($ticks_after - $ticks_before) / $(getconf CLK_TCK) / ($wall_after - $wall_before) }")% of one core"

up_colour=$( shot; pixel $((left + $(white_x 48))) $((top + key_y)) )

# Waits up to 10 s for the on-screen keys of the notes given to be drawn held.
drawn_held() {
    local attempt note all
    for attempt in $(seq 1 40); do
        shot
        all=1
        for note in "$@"; do
            [ "$(pixel $((left + $(white_x $note))) $((top + key_y)))" != "$up_colour" ] || all=0
        done
        [ $all -eq 1 ] && return 0
        sleep 0.25
    done
    return 1
}

# 1. A key held with the mouse, then three held with the computer keyboard.
xdotool mousemove $((left + $(white_x 48))) $((top + key_y)) mousedown 1
drawn_held 48; held=$?
xdotool mouseup 1
[ $held -eq 0 ] || fail "the clicked key was not drawn held"

xdotool keydown a keydown d keydown g
drawn_held 48 52 55; held=$?
xdotool keyup a keyup d keyup g
[ $held -eq 0 ] || fail "the keys for notes 48, 52 and 55 were not all drawn held"
xdotool key --delay 40 a s d f g h j k
echo "played: one key by mouse, a chord and a scale by key presses"

# 2. Save the sound under the name the dialog proposes.
save() {
    local before; before=$(patches | wc -l)
    click 626 26
    find_dialog "Save patch" || return 1
    confirm_dialog
    for attempt in $(seq 1 40); do
        [ "$(patches | wc -l)" -gt "$before" ] && return 0
        sleep 0.25
    done
    return 1
}
save || fail "the first save wrote no patch file"
first=$(patches | head -n 1)
echo "saved: $first"
shot; crop 230 12 180 28 "$work/box-first.png"

# 3. New sound (the first character, "Any"), timed until the preset box shows its name.
click 496 26
find_dialog menu || fail "no menu after a click on Random"
xdotool key Down
start=$(now)
xdotool key Return
changed=0
for attempt in $(seq 1 200); do
    shot; crop 230 12 180 28 "$work/box-new.png"
    if ! same "$work/box-first.png" "$work/box-new.png"; then changed=1; break; fi
    sleep 0.05
done
end=$(now)
[ $changed -eq 1 ] || fail "no new sound in the preset box"
echo "new sound: $(awk "BEGIN { printf \"%.2f\", $end - $start }") s from the menu to the new name on screen"

save || fail "the second save wrote no new patch file"
[ "$(patches | wc -l)" -eq 2 ] || fail "expected two patch files: $(patches)"
cmp -s "$(patches | head -n 1)" "$(patches | tail -n 1)" && fail "the new sound's patch equals the first"
echo "saved: $(patches | grep -vF "$first")"

# 4. Load the first patch back: the preset box shows its name again.
click 570 26
find_dialog "Load patch" || fail "no load dialog"
dialog_has_keys || fail "the load dialog does not have the keys"
# The name typed into the dialog's file box, above its buttons.
xdotool mousemove $((dialog_x + dialog_w / 2)) $((dialog_y + dialog_h - 64)) click 1
xdotool type --delay 20 "$(basename "$first")"
confirm_dialog
loaded=0
for attempt in $(seq 1 40); do
    sleep 0.25
    shot; crop 230 12 180 28 "$work/box-loaded.png"
    if same "$work/box-first.png" "$work/box-loaded.png"; then loaded=1; break; fi
done
[ $loaded -eq 1 ] || fail "the preset box does not show the loaded patch"
echo "loaded: $first"

sleep 0.5; shot
cp "$work/screen.png" "$output"
echo "peak memory: $(awk '/VmHWM/ { print $2, $3 }' "/proc/$pid/status")"

# 5. Quit with the window's close button: the state is saved and the program ends.
start=$(now)
close_window
status=$?
end=$(now)
if [ $status -eq 124 ]; then
    kill -9 "$pid"
    fail "still running 5 s after the close button"
fi
[ $status -eq 0 ] || { cat "$work/program.log"; fail "exit status $status"; }
settings=$(find "$HOME" -name 'Dorrik.settings' | head -n 1)
grep -q 'name="filterState"' "$settings" || fail "the state was not saved in ${settings:-the settings file}"
echo "quit: exit status 0 after $(awk "BEGIN { printf \"%.2f\", $end - $start }") s, state saved"
exit 0
INSIDE

xvfb-run -a -s "-screen 0 1600x1200x24" bash "$work/inside.sh" "$program" "$output" "$work" "$convert" "$driver"
