#!/usr/bin/env bash
# Whole-conversion cost of the per-frame effects, measured side by side in one
# run: a 720p clip converted with the MPEG-4 and the H.264 (libx264) profiles
# at the source size, with all four adjustments off-neutral plus one text and
# one 400x100 picture item, against the same conversion without effects and
# against the ffmpeg program doing the same work with its eq, drawtext and
# overlay filters (its leanest equivalent: the picture is read and made
# translucent once, the sound has the profile's own parameters).
#
#   bash bench/effects_conversion.sh [path/to/framewright-cli] [seconds] [runs]
#
# PROFILES="102" runs the MPEG-4 profile alone; BASELINE=path/to/an/older/
# framewright-cli adds that build's plain and effects runs to the same
# alternation, so a before/after table comes from one run.
#
# Prints both programs' commands, then per profile the medians of wall time,
# peak memory and processor time (user + system: steadier than wall time on a
# shared machine), and the ratios the goals are stated in. The machine's load
# average is printed before and after.
set -euo pipefail

CLI=${1:-build/release/bin/framewright-cli}
SECONDS_LONG=${2:-20}
RUNS=${3:-5}
[[ -x "$CLI" ]] || { echo "framewright-cli not found at $CLI" >&2; exit 1; }
CLI=$(realpath "$CLI")
BASE=""
if [[ -n "${BASELINE:-}" ]]; then
    [[ -x "$BASELINE" ]] || { echo "no framewright-cli at $BASELINE" >&2; exit 1; }
    BASE=$(realpath "$BASELINE")
fi
[[ -x /usr/bin/time ]] || { echo "/usr/bin/time is needed" >&2; exit 2; }

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
export XDG_CONFIG_HOME="$WORK/config" QT_QPA_PLATFORM=offscreen
mkdir -p "$XDG_CONFIG_HOME" "$WORK/out"

ffmpeg -hide_banner -loglevel error -y \
    -f lavfi -i "testsrc2=size=1280x720:rate=25:duration=$SECONDS_LONG" \
    -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=$SECONDS_LONG" \
    -c:v libx264 -preset veryfast -crf 18 -pix_fmt yuv420p -c:a aac -ac 2 "$WORK/clip.mp4"
ffmpeg -hide_banner -loglevel error -y -f lavfi -i "testsrc=size=400x100" -frames:v 1 \
    -pix_fmt bgr24 "$WORK/logo.bmp"
FONT=$(fc-match -f '%{file}' 'DejaVu Sans')

# Both profiles keep the source size and use 2000 kbit/s (settings file in the
# temporary config folder; the format file is installed there on first use).
# Their sound is the shipped profiles' first choices: AAC, 128 kbit/s, two
# channels, 44100 Hz; their frame rate 25.
cat > "$XDG_CONFIG_HOME/orvextarnwellconverter.ini" <<INI
[settings]
OutPutDir=$WORK/out
[formatInfo103]
paraVideoSize=1280x720
iVideoSize=-1
paraVideoBitRate=2000
iVideoBitRate=-1
[formatInfo102]
paraVideoSize=1280x720
iVideoSize=-1
paraVideoBitRate=2000
iVideoBitRate=-1
INI
PROFILE_AUDIO=(-c:a aac -b:a 128k -ac 2 -ar 44100)

# Effects: brightness 300 (x1.17), contrast 20, saturation 300, exposure 60;
# text at (40,40) 26 pt blue at opacity 200, transparent; the picture at
# (800,560), opacity 125.
FW_EFFECTS=(--brightness 300 --contrast 20 --saturation 300 --exposure 60
    --text "Framewright sample" --pos 40,40 --opacity 200
    --image "$WORK/logo.bmp" --pos 800,560 --opacity 125)
# The eq parameters give the ffmpeg program's picture the brightness, spread
# and colourfulness of ours (snapshots at 0.5, 5, 10, 15 and 19 s, 4:2:0
# signalstats: luma 10th/mean/90th percentile 40/126/210 against our 40/127/210,
# saturation mean 113.8 against 114.3), so that both encoders get the same kind
# of picture; all four of eq's adjustments still run. (With the earlier
# saturation=0.98 its picture was less colourful, saturation 105, and x264
# coded it faster than the unfiltered source.)
# The picture goes over at our opacity 125 (alpha 0.49): its single frame
# gets the alpha once and overlay repeats it. (Laid over opaque, it is a still
# block the encoders skip: x264 then spends about 0.6 processor-seconds less on
# this clip, which is less work than ours, not the same work done better.)
FF_FILTER="[1:v]format=rgba,colorchannelmixer=aa=0.49[logo];\
[0:v]eq=brightness=0.01:contrast=1.26:saturation=1.11:gamma=1.1,\
drawtext=fontfile=$FONT:text='Framewright sample':x=40:y=40:fontsize=35:fontcolor=blue@0.8[v];\
[v][logo]overlay=800:560"

# Median of a list of numbers.
median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
ratio() { echo "$1 $2" | awk '{printf "%.3f", $1 / $2}'; }

once() {  # variant, command...: appends wall seconds, peak kB and CPU seconds to t., m., c.variant
    local variant=$1; shift
    rm -rf "$WORK/out"/* "$WORK"/ff.*
    /usr/bin/time -f "%e %M %U %S" -o "$WORK/time" "$@" > /dev/null 2> "$WORK/err" ||
        { cat "$WORK/err" >&2; echo "failed: $*" >&2; exit 1; }
    read -r wall rss user sys < "$WORK/time"
    echo "$wall" >> "$WORK/t.$variant"
    echo "$rss" >> "$WORK/m.$variant"
    echo "$user $sys" | awk '{print $1 + $2}' >> "$WORK/c.$variant"
}

show() {  # prints a command with its arguments quoted where needed
    local out="" a
    for a in "$@"; do
        if [[ "$a" =~ [^A-Za-z0-9_./:=,+-] ]]; then out+=" '${a//\'/\'\\\'\'}'"; else out+=" $a"; fi
    done
    echo "  ${out# }"
}

run_profile() {  # code, ffmpeg video encoder arguments...
    local code=$1; shift
    local conv=("$CLI" convert "$WORK/clip.mp4" --profile "$code" --output-dir "$WORK/out")
    local ffplain=(ffmpeg -nostdin -hide_banner -loglevel error -y -i "$WORK/clip.mp4"
        "$@" -b:v 2000k -r 25 "${PROFILE_AUDIO[@]}" "$WORK/ff.plain.mp4")
    local fffx=(ffmpeg -nostdin -hide_banner -loglevel error -y -i "$WORK/clip.mp4" -i "$WORK/logo.bmp"
        -filter_complex "$FF_FILTER" "$@" -b:v 2000k -r 25 "${PROFILE_AUDIO[@]}" "$WORK/ff.fx.mp4")
    local variants=(plain fx ffplain fffx)
    [[ -n "$BASE" ]] && variants+=(before_plain before_fx)
    local v
    for v in "${variants[@]}"; do : > "$WORK/t.$v"; : > "$WORK/m.$v"; : > "$WORK/c.$v"; done
    echo
    echo "profile $code, commands:"
    show "${conv[@]}"
    show "${conv[@]}" "${FW_EFFECTS[@]}"
    show "${ffplain[@]}"
    show "${fffx[@]}"
    # The variants take turns, so that load from elsewhere on the machine
    # falls on all of them alike.
    for ((i = 0; i < RUNS; i++)); do
        once plain "${conv[@]}"
        once fx "${conv[@]}" "${FW_EFFECTS[@]}"
        once ffplain "${ffplain[@]}"
        once fffx "${fffx[@]}"
        if [[ -n "$BASE" ]]; then
            local old=("$BASE" "${conv[@]:1}")
            once before_plain "${old[@]}"
            once before_fx "${old[@]}" "${FW_EFFECTS[@]}"
        fi
    done
    declare -A T M C
    for v in "${variants[@]}"; do
        T[$v]=$(median < "$WORK/t.$v")
        M[$v]=$(median < "$WORK/m.$v")
        C[$v]=$(median < "$WORK/c.$v")
    done
    printf '%-24s %8s %10s %8s\n' "profile $code" "wall s" "peak kB" "cpu s"
    declare -A label=([plain]="framewright plain" [fx]="framewright effects"
        [ffplain]="ffmpeg plain" [fffx]="ffmpeg effects" [before_plain]="baseline plain"
        [before_fx]="baseline effects")
    for v in "${variants[@]}"; do
        printf '%-24s %8.2f %10d %8.2f\n' "${label[$v]}" "${T[$v]}" "${M[$v]}" "${C[$v]}"
    done
    echo "  effects/ffmpeg effects  wall x$(ratio "${T[fx]}" "${T[fffx]}")  cpu x$(ratio "${C[fx]}" "${C[fffx]}")"
    echo "  effects/plain           wall x$(ratio "${T[fx]}" "${T[plain]}")  memory x$(ratio "${M[fx]}" "${M[plain]}")  cpu x$(ratio "${C[fx]}" "${C[plain]}")"
    echo "  plain/ffmpeg plain      wall x$(ratio "${T[plain]}" "${T[ffplain]}")  memory x$(ratio "${M[plain]}" "${M[ffplain]}")  cpu x$(ratio "${C[plain]}" "${C[ffplain]}")"
    echo "  ffmpeg effects/plain    wall x$(ratio "${T[fffx]}" "${T[ffplain]}")  cpu x$(ratio "${C[fffx]}" "${C[ffplain]}")"
    if [[ -n "$BASE" ]]; then
        echo "  baseline effects/ffmpeg effects  wall x$(ratio "${T[before_fx]}" "${T[fffx]}")"
        echo "  baseline effects/plain           wall x$(ratio "${T[before_fx]}" "${T[before_plain]}")"
        echo "  baseline plain/ffmpeg plain      wall x$(ratio "${T[before_plain]}" "${T[ffplain]}")"
    fi
}

echo "clip: 1280x720, 25 fps, $SECONDS_LONG s, H.264 + AAC stereo; medians of $RUNS alternating runs"
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
for code in ${PROFILES:-102 103}; do
    case $code in
        102) run_profile 102 -c:v mpeg4 ;;    # MPEG-4
        103) run_profile 103 -c:v libx264 -profile:v high ;;  # H.264, as the profile's preset
    esac
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
