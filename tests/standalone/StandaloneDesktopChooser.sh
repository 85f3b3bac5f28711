#!/usr/bin/env bash
# The standalone program with the desktop's file chooser (zenity, as GNOME and
# Xfce desktops have it), on a virtual X server of its own: Load and Save
# clicked again while a chooser is open leave that chooser the only one, a
# cancelled chooser and one that saved a patch leave no process behind, not
# even a defunct one.
#
#   StandaloneDesktopChooser.sh <standalone program> <output PNG>
#
# The output PNG is the screen when the test ends. Exits 77 (skipped) when
# zenity or the X tools are missing.
set -euo pipefail

program=$1
output=$2

if ! command -v zenity > /dev/null; then
    echo "skipped: zenity is not installed, so the program has no desktop file chooser to test"
    exit 77
fi
convert=convert
[ -x /usr/bin/convert ] && convert=/usr/bin/convert
driver="$(cd "$(dirname "$0")" && pwd)/StandaloneDriver.sh"
source "$driver"
need_tools xvfb-run xwd xwininfo xdotool "$convert" compare ps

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

export HOME="$work/home"
mkdir -p "$HOME/Documents"

fail() {
    echo "FAILED: $*"
    shot; cp "$work/screen.png" "$output"
    kill "$pid" 2> /dev/null
    exit 1
}

# Zenity, not kdialog, whichever else is installed: the framework takes
# kdialog in a KDE session or when zenity is missing. Zenity's own window, not
# a desktop portal's.
unset KDE_FULL_SESSION GTK_USE_PORTAL
PATH=$(path_without kdialog) "$program" > "$work/program.log" 2>&1 &
pid=$!

patches() { find "$HOME" -name '*.dorrik' | sort; }

find_editor
case $? in
    2) cat "$work/program.log"; fail "the program ended early" ;;
    1) fail "no window" ;;
esac
# The editor to the right, the choosers to the left: none covers the other.
xdotool windowmove "$window" 1200 100
find_editor || fail "the window is gone after moving it"
echo "editor at $left,$top"
sleep 1

# The chooser titled $1 after a click on the button at $2, $3 (design
# pixels): zenity's window, shown in the top left corner.
open_chooser() {
    click "$2" "$3"
    find_dialog "$1" || fail "no chooser titled $1 showed"
    xdotool windowmove "$dialog" 0 0
    [ -n "$(choosers)" ] || fail "the chooser titled $1 is not a zenity: $(children)"
}

# Keys for the open chooser, as a window manager would hand it the focus.
type_into_chooser() { xdotool windowfocus --sync "$dialog"; xdotool "$@"; }

# The preset box's picture into $1, and a wait of up to 10 s for it to
# differ from the picture $1.
box() { shot; crop 230 12 180 28 "$1"; }
box_changes() {
    for attempt in $(seq 1 40); do
        box "$work/box-now.png"
        same "$1" "$work/box-now.png" || return 0
        sleep 0.25
    done
    return 1
}

# The program's zenity processes, running or defunct. (Only these: the
# framework leaves a gsettings it waited for too briefly defunct on a busy
# machine.)
choosers() { children | awk '$3 == "zenity"'; }
# Once the chooser has ended, the program has reaped it: waits up to 10 s
# for no zenity to be left.
no_chooser_left() {
    for attempt in $(seq 1 40); do
        [ -z "$(choosers)" ] && return 0
        sleep 0.25
    done
    return 1
}

# 1. Load and Save clicked again, three times each, while the Load chooser is
# open. A click on the next preset after them shows, once its name is on
# screen, that the program has taken them all.
box "$work/box-start.png"
open_chooser "Load patch" 570 26
for round in 1 2 3; do click 570 26; click 626 26; done
click 429 26
box_changes "$work/box-start.png" || fail "the next preset did not show"
[ "$(choosers | wc -l)" -eq 1 ] || fail "expected one chooser, the one open: $(choosers)"
choosers | awk '$2 ~ /^Z/' | grep -q . && fail "defunct choosers left: $(choosers)"
xwininfo -root -tree | grep -q '"Load patch"' || fail "the open chooser was closed"
xwininfo -root -tree | grep -q '"Save patch"' && fail "a Save chooser opened over the Load chooser"
echo "Load and Save clicked again while a chooser is open: one chooser, nothing defunct"
type_into_chooser key Escape
no_chooser_left || fail "the cancelled chooser was left behind: $(choosers)"
echo "cancelled: no process left"

# 2. Save under the name the chooser proposes: the patch file is written.
open_chooser "Save patch" 626 26
type_into_chooser key Return
for attempt in $(seq 1 40); do
    [ -n "$(patches)" ] && break
    sleep 0.25
done
saved=$(patches | head -n 1)
[ -n "$saved" ] || fail "the save wrote no patch file"
no_chooser_left || fail "the Save chooser was left behind: $(choosers)"
echo "saved: $saved"

shot; cp "$work/screen.png" "$output"

# 3. Quit with the window's close button.
close_window
status=$?
[ $status -eq 124 ] && { kill -9 "$pid"; fail "still running 5 s after the close button"; }
[ $status -eq 0 ] || { cat "$work/program.log"; fail "exit status $status"; }
echo "quit: exit status 0"
exit 0
INSIDE

xvfb-run -a -s "-screen 0 2400x1200x24" bash "$work/inside.sh" "$program" "$output" "$work" "$convert" "$driver"
