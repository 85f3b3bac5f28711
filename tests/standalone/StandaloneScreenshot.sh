#!/usr/bin/env bash
# Runs the standalone program on a virtual X server of its own, takes a
# screenshot of the real screen, and checks that the window shows Dorrik's
# editor: the header band's colour where the header lies.
#
#   StandaloneScreenshot.sh <standalone program> <output PNG>
#
# Exits 77 (skipped) when the X tools are missing.
set -euo pipefail

program=$1
output=$2

driver="$(cd "$(dirname "$0")" && pwd)/StandaloneDriver.sh"
source "$driver"
need_tools xvfb-run xwd xwininfo convert

mkdir -p "$(dirname "$output")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# What runs inside the virtual server.
cat > "$work/inside.sh" <<'INSIDE'
set -uo pipefail
program=$1
output=$2
work=$3
convert=convert
source "$4"

# A fresh home: no settings from earlier runs, none left behind.
export HOME="$work/home"
mkdir -p "$HOME"

"$program" > "$work/program.log" 2>&1 &
pid=$!

verdict=1
for attempt in $(seq 1 60); do
    sleep 0.5
    find_editor
    case $? in
        2) echo "the program ended early"; cat "$work/program.log"; break ;;
        1) echo "no window"; break ;;
    esac

    shot || continue
    band=$(pixel $(( left + 4 )) $(( top + 48 )))
    band2=$(pixel $(( left + 1050 )) $(( top + 4 )))
    rule=$(pixel $(( left + 4 )) $(( top + 51 )))
    if [ "$band" = "19212A" ] && [ "$band2" = "19212A" ] && [ "$rule" = "29343F" ]; then
        sleep 1  # let the stage and the meters draw once more for the picture
        xwd -root -silent | convert xwd:- "png:$output"
        echo "editor at $left,$top in a ${w}x${h} window: header $band, rule $rule"
        verdict=0
        break
    fi
done

if [ $verdict -ne 0 ]; then
    echo "no Dorrik editor header found on screen (last: ${band:-none} ${band2:-none} ${rule:-none})"
    [ -f "$work/screen.png" ] && cp "$work/screen.png" "$output"
fi

kill "$pid" 2> /dev/null
wait "$pid" 2> /dev/null
exit $verdict
INSIDE

xvfb-run -a -s "-screen 0 1600x1200x24" bash "$work/inside.sh" "$program" "$output" "$work" "$driver"
