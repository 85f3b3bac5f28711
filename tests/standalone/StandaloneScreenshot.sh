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

for tool in xvfb-run xwd xwininfo convert; do
    if ! command -v "$tool" > /dev/null; then
        echo "skipped: $tool is not installed"
        exit 77
    fi
done

mkdir -p "$(dirname "$output")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# What runs inside the virtual server.
cat > "$work/inside.sh" <<'INSIDE'
set -uo pipefail
program=$1
output=$2
work=$3

# A fresh home: no settings from earlier runs, none left behind.
export HOME="$work/home"
mkdir -p "$HOME"

"$program" > "$work/program.log" 2>&1 &
pid=$!

pixel() { convert "$work/screen.png" -format "%[hex:p{$1,$2}]" info: 2>/dev/null | cut -c1-6; }

verdict=1
for attempt in $(seq 1 60); do
    sleep 0.5
    if ! kill -0 "$pid" 2> /dev/null; then
        echo "the program ended early"; cat "$work/program.log"; break
    fi
    line=$(xwininfo -root -tree | grep '"Dorrik": ("Dorrik"' | head -n 1 || true)
    [ -n "$line" ] || continue
    geometry=$(echo "$line" | grep -oE '[0-9]+x[0-9]+\+-?[0-9]+\+-?[0-9]+' | head -n 1)
    read -r w h x y <<< "$(echo "$geometry" | sed -E 's/([0-9]+)x([0-9]+)\+(-?[0-9]+)\+(-?[0-9]+)/\1 \2 \3 \4/')"

    # The editor fills the window's content area, below its title bar, inside an even border.
    border=$(( (w - 1060) / 2 ))
    left=$(( x + border ))
    top=$(( y + h - border - 800 ))

    xwd -root -silent | convert xwd:- "png:$work/screen.png" || continue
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

xvfb-run -a -s "-screen 0 1600x1200x24" bash "$work/inside.sh" "$program" "$output" "$work"
