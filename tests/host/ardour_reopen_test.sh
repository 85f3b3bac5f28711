#!/usr/bin/env bash
# Drives Ardour 7 headless (its Lua session tool and the "None (Dummy)" backend):
# a session with Dorrik, a program chosen and edited, a phrase recorded, saved;
# the session reopened in a new process must show every parameter as saved, and
# the plug-in's own saved state must be the same; then the session is rendered
# offline and must be audible, finite and free of DC.
#
# Usage: ardour_reopen_test.sh <path to Dorrik.vst3>
# Exits 77 (skipped) when Ardour is not installed or cannot start here.
set -u

bundle=${1:?usage: ardour_reopen_test.sh <Dorrik.vst3>}
lua_dir=$(cd "$(dirname "$0")/ardour" && pwd)
ardour_lib=/usr/lib/ardour7
scanner=$ardour_lib/ardour-vst3-scanner

skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAILED: $*"; exit 1; }

command -v ardour7-lua > /dev/null || skip "ardour7-lua not found (install Debian's ardour package)"
command -v ardour7-export > /dev/null || skip "ardour7-export not found (install Debian's ardour package)"
[ -x "$scanner" ] || skip "Ardour's VST3 scanner not found at $scanner"
[ -d "$bundle" ] || fail "no plug-in bundle at $bundle"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Ardour reads its plug-in cache from the home folder; keep it away from the user's.
export HOME=$work/home
export DORRIK_LUA_DIR=$lua_dir
export DORRIK_SESSION_DIR=$work/session
mkdir -p "$HOME/.vst3"
cp -r "$bundle" "$HOME/.vst3/Dorrik.vst3"

LD_LIBRARY_PATH=$ardour_lib timeout 20 "$scanner" --version > /dev/null 2>&1 \
    || skip "Ardour's VST3 scanner does not start here"
# Ardour only lists plug-ins whose cache entry is newer than the bundle.
sleep 1
LD_LIBRARY_PATH=$ardour_lib timeout 60 "$scanner" -f -q "$HOME/.vst3/Dorrik.vst3" > "$work/scan.log" 2>&1 \
    || { cat "$work/scan.log"; fail "Ardour's VST3 scanner could not load Dorrik.vst3"; }

# Runs one Lua session script; exit 3 means the host itself could not start.
run() {
    local script=$1 log=$2
    DORRIK_DUMP=$3 timeout 40 ardour7-lua "$lua_dir/$script" > "$log" 2>&1
    local status=$?
    grep -E 'HOST:|PLUGIN:|Error' "$log" || true
    if [ $status -eq 3 ] || grep -q '^HOST:' "$log"; then
        skip "Ardour could not run a session here ($script)"
    fi
    [ $status -eq 0 ] || fail "$script ended with status $status"
}

timeout 40 ardour7-lua "$lua_dir/probe.lua" > "$work/probe.log" 2>&1
grep -q '^HOST OK' "$work/probe.log" || { tail -5 "$work/probe.log"; skip "Ardour could not run an empty session here"; }

echo "creating the session"
run create.lua "$work/create.log" "$work/saved.txt"
[ -s "$work/saved.txt" ] || fail "no parameters were read from the new session"

echo "reopening it in a new process"
run reopen.lua "$work/reopen.log" "$work/reopened.txt"

# Every parameter as the host sees it.
[ "$(wc -l < "$work/saved.txt")" -ge 124 ] || fail "fewer than 124 parameters: $(wc -l < "$work/saved.txt")"
# the program took in the live session (A on Water, B on Glass), and the edit after it
value_is() {
    awk -F'\t' -v name="$2" -v want="$3" '$1 == name { found = 1; d = $2 - want; ok = d < 1e-6 && d > -1e-6 }
                                          END { exit ! (found && ok) }' "$1"
}
value_is "$work/saved.txt" "A Tension" 0.5 || fail "program \"Stretched Water\" did not set A Tension to Water's 0.5"
value_is "$work/saved.txt" "B Tension" 0.95 || fail "program \"Stretched Water\" did not set B Tension to Glass's 0.95"
value_is "$work/saved.txt" "A Hardness" 0.33 || fail "the edit of A Hardness was not made"
diff "$work/saved.txt" "$work/reopened.txt" > "$work/parameters.diff" \
    || { cat "$work/parameters.diff"; fail "parameters differ after reopening"; }

# The plug-in's own state in the project: every parameter, the materials, the
# program number and the patch name.
own_state() {
    grep -o '<chunk>[^<]*</chunk>' "$1" | sed 's/<[/]*chunk>//g' | base64 -d | tr '\0' '\n' \
        | grep -a -o '<Dorrik .*</Dorrik>'
}
own_state "$DORRIK_SESSION_DIR/reopen.ardour" > "$work/saved.xml"
own_state "$DORRIK_SESSION_DIR/reopened.ardour" > "$work/reopened.xml"
[ -s "$work/saved.xml" ] || fail "no plug-in state in the saved session"
grep -q 'program="3"' "$work/saved.xml" || fail "the saved state is not on program 3"
cmp -s "$work/saved.xml" "$work/reopened.xml" \
    || { diff <(tr '>' '\n' < "$work/saved.xml") <(tr '>' '\n' < "$work/reopened.xml"); fail "the plug-in's state differs after reopening"; }

# One offline render into $work/render.wav. Returns 0 when it is written, 2 when
# ardour7-export crashed outside Dorrik, 3 when it crashed in Dorrik, 1 on any
# other failure. Under gdb (when
# installed) the crashing stack decides; without it only glibc's heap-check abort
# counts as Ardour's own.
render() {
    local log=$work/export.log status
    rm -f "$work/render.wav"
    if [ "$use_gdb" = yes ]; then
        timeout 60 gdb -q -nx -batch -iex 'set debuginfod enabled off' -ex run -ex bt \
            --args sh "$(command -v ardour7-export)" -b float -o "$work/render.wav" "$DORRIK_SESSION_DIR" reopen \
            > "$log" 2>&1
        status=$?
        grep -q '^\[Inferior 1 (process [0-9]*) exited normally\]' "$log" && return 0
        if [ $status -ne 124 ] && grep -q 'received signal SIG' "$log"; then
            echo "ardour7-export crashed; its stack:"
            sed -n '/received signal SIG/,$p' "$log" | grep '^#' | head -12
            sed -n '/received signal SIG/,$p' "$log" | grep '^#' | grep -qi dorrik && return 3
            return 2
        fi
    else
        timeout 60 ardour7-export -b float -o "$work/render.wav" "$DORRIK_SESSION_DIR" reopen > "$log" 2>&1
        status=$?
        [ $status -eq 0 ] && return 0
        [ $status -eq 134 ] && grep -qE 'free\(\)|corruption|malloc' "$log" && { echo "ardour7-export aborted on a heap check:"; tail -2 "$log"; return 2; }
    fi
    tail -5 "$log"
    return 1
}

# Ardour 7.3's export sometimes corrupts its own heap and aborts while tearing the
# export down, with no plug-in in the session too; such a crash is retried, twice
# at most. A crash in Dorrik's code fails at once.
use_gdb=no
gdb -q -nx -batch -ex run --args true 2> /dev/null | grep -q 'exited normally' && use_gdb=yes
echo "rendering it offline"
for attempt in 1 2 3; do
    render
    case $? in
        0) break ;;
        2) [ $attempt -lt 3 ] || fail "ardour7-export crashed $attempt times"
           echo "rendering again" ;;
        3) fail "ardour7-export crashed in Dorrik's code" ;;
        *) fail "ardour7-export failed" ;;
    esac
done
read -r _ frames peak mean finite \
    < <(DORRIK_WAV=$work/render.wav ardour7-lua "$lua_dir/measure.lua" 2> /dev/null | grep '^MEASURED ' | tail -1)
echo "rendered $frames frames, peak $peak, mean $mean, $finite"
[ "${frames:-0}" -gt 48000 ] || fail "the render is shorter than a second"
[ "$finite" = finite ] || fail "the render holds samples that are not finite"
awk -v p="$peak" 'BEGIN { exit ! (p > 0.001 && p <= 1.0) }' || fail "the render is not audible or clips (peak $peak)"
awk -v m="$mean" 'BEGIN { exit ! (m < 0.001 && m > -0.001) }' || fail "the render has a DC offset (mean $mean)"
echo "PASSED"
