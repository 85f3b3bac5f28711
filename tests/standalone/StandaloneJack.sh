#!/usr/bin/env bash
# The standalone program with sound running, played as a player would: a JACK
# server of the test's own with the dummy backend (no sound card), the program
# on a virtual X server of its own with a home folder of its own, and its
# output recorded through JACK.
#
#   StandaloneJack.sh <standalone program> <jack_recorder> <images folder>
#
# A computer key and a key of the on-screen keyboard sound while held and fall
# to silence after the release, and after "All notes off" with the key still
# held; every sample is finite and within [-1, 1]. The stage draws bodies A and
# B in their colours and moves, and the meter moves. A preset chosen with ">"
# comes back, with the whole sound, after quitting with the window's close
# button and starting again. Everything the test starts is ended by its
# process id, also when it fails. The screenshots go into the images folder.
# Exits 77 (skipped) when a tool is missing.
set -uo pipefail

program=$1
recorder=$2
images=$3

convert=convert
[ -x /usr/bin/convert ] && convert=/usr/bin/convert
source "$(cd "$(dirname "$0")" && pwd)/StandaloneDriver.sh"
need_tools jackd jack_wait Xvfb xwd xwininfo xdotool "$convert" compare

mkdir -p "$images"
rm -f "$images/standalone-jack-failed.png"
work=$(mktemp -d)
began=$(now)

# Every process the test started and has not yet waited for, oldest first.
started=()
forget() { local p kept=(); for p in "${started[@]}"; do [ "$p" = "$1" ] || kept+=("$p"); done; started=("${kept[@]}"); }
end_process() { # pid: asks it to end, then insists
    local attempt
    kill "$1" 2> /dev/null
    for attempt in $(seq 1 50); do kill -0 "$1" 2> /dev/null || break; sleep 0.1; done
    kill -9 "$1" 2> /dev/null
    wait "$1" 2> /dev/null
    forget "$1"
}
clean_up() {
    local i
    for (( i = ${#started[@]} - 1; i >= 0; i-- )); do end_process "${started[i]}"; done
    rm -rf "$work"
}
trap clean_up EXIT
trap 'exit 1' INT TERM HUP

fail() {
    echo "FAILED: $*"
    [ -f "$work/screen.png" ] && cp "$work/screen.png" "$images/standalone-jack-failed.png"
    for log in "$work"/*.log; do echo "--- $(basename "$log")"; tail -n 20 "$log"; done
    exit 1
}

# A JACK server under a name of the test's own, so that parallel runs never meet.
rate=48000
export JACK_DEFAULT_SERVER="dorrik-test-$$-${work##*.}"
jackd --no-realtime --name "$JACK_DEFAULT_SERVER" --timeout 5000 -d dummy -r $rate -p 512 > "$work/jackd.log" 2>&1 &
started+=($!)
jack_wait --wait --timeout 20 > "$work/jack_wait.log" 2>&1 || fail "no JACK server"

# An X server of its own; it writes its display number once it takes clients.
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3> "$work/display" > "$work/xvfb.log" 2>&1 &
started+=($!)
for attempt in $(seq 1 100); do [ -s "$work/display" ] && break; sleep 0.2; done
[ -s "$work/display" ] || fail "no X server"
export DISPLAY=":$(cat "$work/display")"

# A fresh home: no settings from earlier runs, none left behind.
export HOME="$work/home"
mkdir -p "$HOME"

# The program's output, recorded from its JACK ports into $raw.
raw=""
recorder_pid=""
start_recording() {
    raw="$work/$1.raw"
    "$recorder" record "$raw" Dorrik:out_1 Dorrik:out_2 > "$work/$1-recorder.log" 2>&1 &
    recorder_pid=$!
    started+=($recorder_pid)
    for attempt in $(seq 1 200); do
        grep -q connected "$work/$1-recorder.log" && return 0
        kill -0 $recorder_pid 2> /dev/null || break
        sleep 0.1
    done
    fail "the recorder did not connect to the program's ports"
}
# Ends the recording: no period lost, every sample finite and within [-1, 1].
stop_recording() {
    kill $recorder_pid
    wait $recorder_pid || fail "the recording lost periods or the server went away: $(cat "$work/$1-recorder.log")"
    forget $recorder_pid
    read -r rms peak bad count <<< "$("$recorder" measure "$raw" 2 0 0)"
    [ "$bad" = "0" ] || fail "$bad samples of $1 are not finite or beyond [-1, 1]"
    echo "$1: $count frames recorded, every sample finite and within [-1, 1], peak $peak"
}
frames() { echo $(( $(stat -c %s "$raw") / 8 )); }
# The RMS of the last $1 milliseconds of the output.
level() { local f; f=$(frames); "$recorder" measure "$raw" 2 $(( f - rate * $1 / 1000 )) "$f" | cut -d' ' -f1; }
above() { awk "BEGIN { exit !($1 > $2) }"; }
# Waits up to $2 s for the output to carry sound (RMS over 0.25 s above -46 dBFS).
wait_sound() {
    local r deadline=$(( SECONDS + $2 ))
    while [ $SECONDS -lt $deadline ]; do
        r=$(level 250)
        above "$r" 0.005 && return 0
        sleep 0.05
    done
    fail "$1: no sound (RMS $r)"
}
# Waits up to $2 s for silence (RMS over 0.25 s below -80 dBFS); prints how long it took.
wait_silence() {
    local r from deadline=$(( SECONDS + $2 )); from=$(now)
    while [ $SECONDS -lt $deadline ]; do
        r=$(level 250)
        if ! above "$r" 0.0001; then
            echo "$1: silent after $(awk "BEGIN { printf \"%.2f\", $(now) - $from }") s"
            return 0
        fi
        sleep 0.05
    done
    fail "$1: still sounding after $2 s (RMS $r)"
}
# The sound's level once it has settled, over half a second.
held_level() { sleep 0.5; echo "$1: RMS $(level 500) while held"; }

# The stage without its readout line and its scopes: where the bodies move.
bodies() { crop 0 92 520 428 "$1"; }

# Starts the program and waits until it plays through JACK and draws: the
# stage shows bodies A and B in their colours only while the audio runs.
start_program() {
    "$program" > "$work/program-$1.log" 2>&1 &
    pid=$!
    started+=($pid)
    find_editor
    case $? in
        2) fail "the program ended early" ;;
        1) fail "no window" ;;
    esac
    start_recording "$1"
    for attempt in $(seq 1 100); do
        find_editor  # where the window is now: it may still move while it opens
        shot; bodies "$work/stage.png"
        a=$(colour_count "$work/stage.png" ee8d4f)
        b=$(colour_count "$work/stage.png" 62b6e8)
        [ "$a" -gt 100 ] && [ "$b" -gt 100 ] && break
        sleep 0.2
    done
    [ "$a" -gt 100 ] && [ "$b" -gt 100 ] || fail "the stage does not draw bodies A and B ($a and $b pixels)"
    # Settled once the X server's keyboard focus is on the window too.
    for attempt in $(seq 1 50); do
        [ "$(printf '0x%x' "$(xdotool getwindowfocus 2> /dev/null || echo 0)")" = "$window" ] && break
        sleep 0.2
    done
    [ "$(printf '0x%x' "$(xdotool getwindowfocus 2> /dev/null || echo 0)")" = "$window" ] || fail "the window never took the keyboard focus"
    echo "$1: window ${w}x${h}+$x+$y, stage with $a pixels of A and $b of B"
}

# The sound as the panel shows it (every control but the stage and the
# meter) and the preset box, from the last screenshot. The knobs may differ
# by a few pixels of their antialiased pointers (the saved states are
# compared exactly); another sound moves whole knobs.
sound_picture() { crop 520 52 540 510 "$work/$1-panel.png"; crop 0 562 1060 174 "$work/$1-strip.png"; crop 230 12 180 28 "$work/$1-box.png"; }
differing() { # how many pixels differ; pictures that cannot be compared differ in all
    local n; n=$(compare -metric AE "$1" "$2" null: 2>&1 | cut -d' ' -f1)
    [[ $n =~ ^[0-9.e+]+$ ]] && echo "$n" || echo 1e9
}
same_sound_picture() {
    ! above "$(differing "$work/$1-panel.png" "$work/$2-panel.png")" 20 &&
        ! above "$(differing "$work/$1-strip.png" "$work/$2-strip.png")" 20 &&
        same "$work/$1-box.png" "$work/$2-box.png"
}

# Quits with the close button: exit status 0 and the state in the settings file.
quit() {
    close_window
    local status=$?
    [ $status -eq 124 ] && fail "$1: still running 5 s after the close button"
    forget $pid
    [ $status -eq 0 ] || fail "$1: exit status $status"
    stop_recording "$1"
    settings=$(find "$HOME" -name 'Dorrik.settings' | head -n 1)
    [ -n "$settings" ] || fail "$1: no settings file"
    grep -o 'name="filterState" val="[^"]*"' "$settings" > "$work/$1-state" || fail "$1: the state was not saved"
    echo "$1: quit through the close button, state saved"
}

# 1. At start-up: a computer key ("a" plays note 48).
start_program first
shot; crop 948 22 96 8 "$work/meter-quiet.png"
xdotool keydown a
wait_sound "computer key at start-up" 10
held_level "computer key at start-up"
xdotool keyup a
wait_silence "computer key released" 20

# 2. A key of the on-screen keyboard held with the mouse: the stage moves, the meter moves.
xdotool mousemove $((left + $(white_x 52))) $((top + key_y)) mousedown 1
wait_sound "on-screen key" 10
held_level "on-screen key"
shot; cp "$work/screen.png" "$images/standalone-jack-playing.png"
bodies "$work/stage-1.png"; crop 948 22 96 8 "$work/meter-loud.png"
a=$(colour_count "$work/stage-1.png" ee8d4f); b=$(colour_count "$work/stage-1.png" 62b6e8)
sleep 1
shot; cp "$work/screen.png" "$images/standalone-jack-playing-later.png"
bodies "$work/stage-2.png"
xdotool mouseup 1
[ "$a" -gt 100 ] && [ "$b" -gt 100 ] || fail "while playing the stage does not draw bodies A and B ($a and $b pixels)"
same "$work/stage-1.png" "$work/stage-2.png" && fail "the stage did not move in a second of sound"
same "$work/meter-quiet.png" "$work/meter-loud.png" && fail "the meter did not move"
echo "on-screen key: the stage draws A ($a pixels) and B ($b) and moves, the meter moves"
wait_silence "on-screen key released" 20

# 3. "All notes off" while a computer key is still held.
xdotool keydown a
wait_sound "computer key after a click on the on-screen keyboard" 10
click 892 26
wait_silence "All notes off with the key held" 10
xdotool keyup a

# 4. The next preset with ">": a new name, and the computer keys still play it.
shot; crop 230 12 180 28 "$work/box-before.png"
click 429 26
for attempt in $(seq 1 50); do
    shot; crop 230 12 180 28 "$work/box-after.png"
    same "$work/box-before.png" "$work/box-after.png" || break
    sleep 0.2
done
same "$work/box-before.png" "$work/box-after.png" && fail "\">\" did not change the preset"
xdotool keydown a
wait_sound "computer key after \">\"" 10
held_level "computer key after \">\""
xdotool keyup a
wait_silence "computer key released" 20
shot; sound_picture first
cp "$work/screen.png" "$images/standalone-jack-preset.png"
quit first

# 5. Started again: the same preset and sound, and the keys play it.
start_program second
for attempt in $(seq 1 50); do
    shot; sound_picture second
    same_sound_picture first second && break
    sleep 0.2
done
cp "$work/screen.png" "$images/standalone-jack-restored.png"
same_sound_picture first second || fail "the panel or the preset box differ from the first run's"
xdotool keydown a
wait_sound "computer key after a restart" 10
held_level "computer key after a restart"
xdotool keyup a
wait_silence "computer key released" 20
quit second
cmp -s "$work/first-state" "$work/second-state" || fail "the state saved by the second run differs from the first run's"
echo "restart: the same preset and sound came back"

echo "passed in $(awk "BEGIN { printf \"%.1f\", $(now) - $began }") s"
exit 0
