#!/usr/bin/env bash
# The preview player against the ffplay program, on one X server (Xvfb) with
# SDL's dummy sound driver, in one run:
#   1. CPU time (user + system) to play a 20 s 1920x1080 H.264 + AAC clip in the
#      main window's preview panel, against ffplay in a window of the panel's
#      size (median of RUNS alternating runs, and the ratio player / ffplay);
#   2. picture time against the sound clock at every shown picture of a 30 s
#      clip (the largest and the mean difference);
#   3. seeks to any frame of a 1080p clip with a key frame every 10 s: how long
#      until the asked picture is in the panel (each seek and the median).
#
#   bench/player_vs_ffplay.sh [PLAYER_BENCH] [RUNS]
#
# PLAYER_BENCH defaults to build/release/bin/player_bench of this project;
# RUNS (default 3). Needs ffmpeg, ffplay, xvfb-run and /usr/bin/time. The
# clips are made with ffmpeg at the start; nothing is left behind.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
bench="$(realpath "${1:-$here/../build/release/bin/player_bench}")"
runs="${2:-3}"
[[ -x "$bench" ]] || { echo "no player_bench at $bench" >&2; exit 2; }
for p in ffmpeg ffplay; do command -v "$p" >/dev/null || { echo "$p is needed" >&2; exit 2; }; done
[[ -x /usr/bin/time ]] || { echo "/usr/bin/time is needed" >&2; exit 2; }

# Everything runs on one X server: start one and run this script inside it.
if [[ -z "${FW_BENCH_IN_X:-}" ]]; then
    command -v xvfb-run >/dev/null || { echo "xvfb-run is needed" >&2; exit 2; }
    export FW_BENCH_IN_X=1
    exec xvfb-run -a -s "-screen 0 1920x1200x24" "$0" "$bench" "$runs"
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/fwplayer-XXXXXX")"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/config" "$work/home"
export QT_QPA_PLATFORM=xcb SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME="$work/config" HOME="$work/home"

make_clip() {  # OUT SIZE SECONDS EXTRA...
    local out="$1" size="$2" secs="$3"; shift 3
    ffmpeg -v error -y -f lavfi -i "testsrc2=size=$size:rate=24:duration=$secs" \
        -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=$secs" \
        -c:v libx264 -preset veryfast -pix_fmt yuv420p "$@" -c:a aac -ac 2 "$out"
}
echo "making the clips..." >&2
clip20="$work/h264_aac_1080p_20s.mp4"
clip30="$work/h264_aac_720p_30s.mp4"
clipgop="$work/h264_aac_1080p_key10s.mp4"
make_clip "$clip20" 1920x1080 20
make_clip "$clip30" 1280x720 30
make_clip "$clipgop" 1920x1080 20 -g 240 -keyint_min 240 -sc_threshold 0

cpu() {  # CMD...: prints user + system seconds
    /usr/bin/time -f "%U %S" -o "$work/time.txt" "$@" >"$work/out.txt" 2>"$work/err.txt" || {
        echo "failed: $*" >&2; cat "$work/err.txt" >&2; exit 1; }
    awk '{print $1 + $2}' "$work/time.txt"
}
median() { sort -g | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }

player_cmd=("$bench" play "$clip20")
ffplay_cmd=(ffplay -v error -nostats -autoexit -x 256 -y 183 "$clip20")
echo
echo "1. CPU time, 20 s 1920x1080 H.264 + AAC, $runs alternating runs"
echo "   player: ${player_cmd[*]}"
echo "   ffplay: ${ffplay_cmd[*]}"
: >"$work/p"; : >"$work/f"
for ((i = 0; i < runs; i++)); do
    cpu "${player_cmd[@]}" >>"$work/p"
    cpu "${ffplay_cmd[@]}" >>"$work/f"
done
pm=$(median <"$work/p"); fm=$(median <"$work/f")
printf "   player %.2f s (runs: %s)\n   ffplay %.2f s (runs: %s)\n   ratio  x%.3f\n" \
    "$pm" "$(tr '\n' ' ' <"$work/p")" "$fm" "$(tr '\n' ' ' <"$work/f")" \
    "$(echo "$pm / $fm" | bc -l)"

echo
echo "2. Picture time against the sound clock, 30 s 1280x720 H.264 + AAC"
echo "   player: $bench play $clip30"
"$bench" play "$clip30" 2>/dev/null | sed 's/^/   /'

echo
echo "3. Seeks to any frame, 20 s 1920x1080, a key frame every 10 s (at 0 and 10 s)"
targets=(5 7.5 9.5 9.96 10.5 12.5 15)
echo "   player: $bench seek $clipgop ${targets[*]}"
"$bench" seek "$clipgop" "${targets[@]}" 2>/dev/null | tee "$work/seeks.txt" | sed 's/^/   /'
printf "   median %.1f ms\n" "$(sed -n 's/.* ms=\([0-9.]*\).*/\1/p' "$work/seeks.txt" | median)"
