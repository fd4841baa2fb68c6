#!/usr/bin/env bash
# Plays the real program in a real window under Xvfb with random clicks for a
# number of minutes, and watches it: alive, answering, the picture moving,
# the memory flat. Not part of the test suite; run it by hand:
#
#   tests/soak/real_window_soak.sh [MINUTES] [PATH/TO/picotam]
#
# MINUTES defaults to 10 (PICOTAM_SOAK_SECONDS, if set, counts instead); the
# program defaults to build/dev/picotam (scripts/test builds it). Needs
# xvfb-run and xdotool (scripts/setup installs both). Exits non-zero if the
# program died, stopped answering or did not end cleanly on SIGTERM.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
minutes="${1:-10}"
binary="$(realpath "${2:-${PICOTAM_BINARY:-$root/build/dev/picotam}}")"
[ -x "$binary" ] || { echo "no program at $binary (build it first)" >&2; exit 2; }

# Start our own display; its frame buffer is a file we can hash.
if [ -z "${PICOTAM_SOAK_INNER:-}" ]; then
    fb="$(mktemp -d)"
    trap 'rm -rf "$fb"' EXIT
    PICOTAM_SOAK_INNER=1 PICOTAM_SOAK_FB="$fb" \
        xvfb-run -a -s "-screen 0 640x480x24 -fbdir $fb" "$0" "$minutes" "$binary" || exit $?
    exit 0
fi

work="$(mktemp -d)"
cp "$root"/assets/*.bmp "$root"/assets/*.wav "$work"/
log="$work/stderr.log"
cd "$work"
SDL_AUDIODRIVER=dummy PICOTAM_NO_ERROR_BOX=1 "$binary" 2>"$log" &
pid=$!
cleanup() { kill -0 "$pid" 2>/dev/null && kill -KILL "$pid"; rm -rf "$work"; }
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; echo "--- stderr of the program:" >&2; cat "$log" >&2; exit 1; }

win=""
for _ in $(seq 1 100); do
    win="$(xdotool search --onlyvisible --name 'ピコタム Ver' 2>/dev/null | head -1 || true)"
    [ -n "$win" ] && break
    sleep 0.1
done
[ -n "$win" ] || fail "the window did not appear"
eval "$(xdotool getwindowgeometry --shell "$win")"   # WIDTH HEIGHT
menu=$((HEIGHT - 360))                                  # the menu bar sits above the board
[ -n "${PICOTAM_SOAK_SHOT:-}" ] && import -window root "$PICOTAM_SOAK_SHOT" 2>/dev/null
echo "window $win ${WIDTH}x${HEIGHT}, board at y=$menu"

rss() { awk '/^VmRSS:/ {print $2}' "/proc/$pid/status"; }
fbhash() { md5sum "$PICOTAM_SOAK_FB/Xvfb_screen0" | cut -c1-32; }

click() { xdotool mousemove --window "$win" "$1" "$2" click 1 2>/dev/null || true; }
board_click() { click "$1" $(($2 + menu)); }

declare -A seen=()
first_rss="$(rss)"; max_rss="$first_rss"; last_rss="$first_rss"
clicks=0 board=0 buttons=0 resets=0 samples=0
end=$((SECONDS + ${PICOTAM_SOAK_SECONDS:-$((minutes * 60))}))
next_check=$SECONDS
while ((SECONDS < end)); do
    r=$((RANDOM % 100))
    if ((r < 45)); then       # the start / hit button
        board_click $((252 + RANDOM % 57)) $((296 + RANDOM % 42))
        buttons=$((buttons + 1))
    elif ((r < 97)); then     # anywhere on the board
        board_click $((RANDOM % 320)) $((RANDOM % 360))
        board=$((board + 1))
    else                      # the score reset: the last entry of the menu bar, then its item
        click $((WIDTH - 30)) $((menu / 2))
        sleep 0.2
        click $((WIDTH - 30)) $((menu + 30))
        xdotool key --window "$win" Escape 2>/dev/null || true
        resets=$((resets + 1))
    fi
    clicks=$((clicks + 1))
    sleep "0.$((RANDOM % 4))$((RANDOM % 10))"
    if ((SECONDS >= next_check)); then
        next_check=$((SECONDS + 3))
        kill -0 "$pid" 2>/dev/null || fail "the program died after $clicks clicks"
        timeout 5 xdotool getwindowname "$win" >/dev/null || fail "the window stopped answering"
        last_rss="$(rss)"
        ((last_rss > max_rss)) && max_rss="$last_rss"
        seen["$(fbhash)"]=1
        samples=$((samples + 1))
    fi
done

[ -n "${PICOTAM_SOAK_SHOT:-}" ] && import -window root "${PICOTAM_SOAK_SHOT%.png}-end.png" 2>/dev/null
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
echo "minutes=$minutes clicks=$clicks (buttons=$buttons board=$board resets=$resets)"
echo "checks=$samples distinct_screens=${#seen[@]}"
echo "rss_kb first=$first_rss last=$last_rss max=$max_rss"
echo "exit_status_after_sigterm=$status"
unexpected="$(grep -v 'XDG_RUNTIME_DIR' "$log" || true)"
[ -z "$unexpected" ] || fail "unexpected output on stderr"
((status == 0)) || fail "exit status $status after SIGTERM"
((${#seen[@]} > 1)) || fail "the picture never changed"
echo "PASS"
