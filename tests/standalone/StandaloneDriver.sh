# Helpers for the scripts that drive the standalone program on a virtual X
# server, sourced inside that server. They expect $work (a scratch folder),
# $convert (ImageMagick's convert) and $pid (the program's process id);
# need_tools also serves the scripts before they start the server.

# Ends the script as skipped (77) unless every tool named is installed.
need_tools() {
    local tool
    for tool in "$@"; do
        if ! command -v "$tool" > /dev/null; then
            echo "skipped: $tool is not installed"
            exit 77
        fi
    done
}

# Waits for the program's window to show and stay put for a moment (it may
# still move and resize while it opens); sets window, x, y, w, h (the window)
# and left, top (the editor's corner inside it, below the title bar). Returns
# 2 when the program ends first, 1 when no window settles within 30 s.
find_editor() {
    local line="" previous="" geometry border attempt
    for attempt in $(seq 1 120); do
        kill -0 "$pid" 2> /dev/null || return 2
        line=$(xwininfo -root -tree | grep '"Dorrik": ("Dorrik"' | head -n 1 || true)
        [ -n "$line" ] && [ "$line" = "$previous" ] && break
        previous=$line
        line=""
        sleep 0.25
    done
    [ -n "$line" ] || return 1
    window=$(echo "$line" | awk '{print $1}')
    geometry=$(echo "$line" | grep -oE '[0-9]+x[0-9]+\+-?[0-9]+\+-?[0-9]+' | head -n 1)
    read -r w h x y <<< "$(echo "$geometry" | sed -E 's/([0-9]+)x([0-9]+)\+(-?[0-9]+)\+(-?[0-9]+)/\1 \2 \3 \4/')"
    # The editor fills the window's content area inside an even border.
    border=$(( (w - 1060) / 2 ))
    left=$(( x + border ))
    top=$(( y + h - border - 800 ))
}

# The whole screen into $work/screen.png, and one pixel of it as RRGGBB.
shot() { xwd -root -silent | "$convert" xwd:- "png:$work/screen.png"; }
pixel() { "$convert" "$work/screen.png" -format "%[hex:p{$1,$2}]" info: 2> /dev/null | cut -c1-6; }
# A part of the editor (x y w h in design pixels) cut from the last screenshot into $5.
crop() { "$convert" "$work/screen.png" -crop "$3x$4+$((left + $1))+$((top + $2))" +repage "png:$5"; }
same() { [ "$(compare -metric AE "$1" "$2" null: 2>&1 | cut -d' ' -f1)" = "0" ]; }
# How many pixels of the picture $1 are within a few percent of the colour $2 (RRGGBB).
colour_count() {
    "$convert" "$1" -fuzz 4% -fill black +opaque "#$2" -fill white -opaque "#$2" \
        -format "%[fx:round(mean * w * h)]" info:
}
click() { xdotool mousemove $((left + $1)) $((top + $2)) click 1; }
now() { date +%s.%N; }

# The on-screen keyboard: keys from note 36, 1028 / 36 pixels per white key,
# from x 16; white keys are pressed at y 782.
key_y=782
white_x() { # note -> centre of its white key
    local n=$1 whites=0 k
    for (( k = 36; k < n; k++ )); do case $(( k % 12 )) in 1|3|6|8|10) ;; *) whites=$((whites + 1)) ;; esac; done
    echo $(( 16 + (whites * 1028 + 514) / 36 ))
}

# Clicks the window's close button, waits up to 5 s for the program to end
# and returns its exit status (124 when it is still running).
close_window() {
    local attempt
    xdotool mousemove $((x + w - 14)) $((y + 14)) click 1
    for attempt in $(seq 1 100); do
        kill -0 "$pid" 2> /dev/null || break
        sleep 0.05
    done
    kill -0 "$pid" 2> /dev/null && return 124
    wait "$pid"
}

# The window titled $1 (a dialog or a menu), once it shows: sets dialog (its
# window), dialog_x, dialog_y, dialog_w and dialog_h. Returns 1 when none
# shows within 15 s.
find_dialog() {
    local line="" attempt
    for attempt in $(seq 1 60); do
        line=$(xwininfo -root -tree | grep "\"$1\"" | head -n 1 || true)
        dialog=$(echo "$line" | awk '{print $1}')
        [ -n "$dialog" ] && xwininfo -id "$dialog" 2> /dev/null | grep -q IsViewable && break
        line=""
        sleep 0.25
    done
    [ -n "$line" ] || return 1
    read -r dialog_w dialog_h dialog_x dialog_y <<< "$(echo "$line" | grep -oE '[0-9]+x[0-9]+\+-?[0-9]+\+-?[0-9]+' | head -n 1 \
        | sed -E 's/([0-9]+)x([0-9]+)\+(-?[0-9]+)\+(-?[0-9]+)/\1 \2 \3 \4/')"
}
# Waits up to 15 s for the dialog to have the server's keyboard focus.
dialog_has_keys() {
    local attempt
    for attempt in $(seq 1 60); do
        [ "$(xdotool getwindowfocus 2> /dev/null)" = "$((dialog))" ] && return 0
        sleep 0.25
    done
    return 1
}
# The dialog's own button at its bottom right: Save or Open.
confirm_dialog() { xdotool mousemove $((dialog_x + dialog_w - 56)) $((dialog_y + dialog_h - 22)) click 1; }

# $PATH without the programs named: each folder that holds one is replaced by
# a folder of links (under $work) to everything else in it. Started with
#   PATH=$(path_without zenity kdialog) program
# the program finds neither desktop file chooser and opens the framework's own.
path_without() {
    local dir name hidden result="" n=0
    local IFS=:
    for dir in $PATH; do
        hidden=0
        for name in "$@"; do [ -e "$dir/$name" ] && hidden=1; done
        if [ $hidden -eq 1 ]; then
            n=$((n + 1))
            mkdir -p "$work/path-$n"
            ln -s "$dir"/* "$work/path-$n/"
            for name in "$@"; do rm -f "$work/path-$n/$name"; done
            dir="$work/path-$n"
        fi
        result=${result:+$result:}$dir
    done
    echo "$result"
}

# The program's child processes, one "pid state name" a line.
children() { ps --ppid "$pid" -o pid=,stat=,comm= || true; }
