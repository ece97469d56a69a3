#!/usr/bin/env bash
# Conversion speed against the ffmpeg program, with and without the per-frame
# effects, in one run that ends with a table of every goal:
#
#   goal 1  the default profile (iPod-sized H.264, 320x180 padded to 320x240,
#           768 kbit/s) from a 720p and a 1080p source, plain: at most x1.00
#           of the ffmpeg program, wall and processor time;
#   goal 2  the same profile from the 1080p source with edit set A: at most
#           x1.02 of our plain run, and at most x1.00 of the ffmpeg program
#           scaling first and then running eq, drawtext, overlay and the pad;
#   goal 3  MPEG-4 and H.264 at the source size (720p), edit sets A and B, on
#           a test-pattern clip and a camera-like clip: at most x1.00 of the
#           ffmpeg program doing the same, and at most x1.10 of our plain run;
#   goal 4  nothing else slower: the plain source-size runs within x1.05 of
#           the ffmpeg program's, peak memory within x1.2 of the ffmpeg
#           program's in every pair.
#
#   bash bench/effects_conversion.sh [path/to/framewright-cli] [seconds] [runs]
#
# BASELINE=path/to/an/older/framewright-cli adds that build's runs of every
# case of ours to the same alternation: the table's "before" column, with
# CLI's in "after". GOALS="1 2" runs only the cases those goals need (default
# "1 2 3 4"; goal 4 reads the plain runs of goal 3's cases and the memory of
# every pair that ran). PROFILES="102" keeps goal 3 to the MPEG-4 profile.
# CLIPS=folder keeps the generated sources there and reuses them in later runs
# (the camera-like clip takes a few minutes to make).
#
# Within each case the variants take turns, RUNS rounds, so that load from
# elsewhere on the machine falls on all of them alike; medians of wall time,
# peak memory and processor time (user + system: steadier than wall time on a
# shared machine). Every command is printed once; the outputs of ours and of
# the ffmpeg program are compared with ffprobe (size, codecs, profile, level,
# frame rate, sound; video bit rates within x2 of each other).
set -euo pipefail

CLI=${1:-build/release/bin/framewright-cli}
SECONDS_LONG=${2:-20}
RUNS=${3:-5}
GOALS=" ${GOALS:-1 2 3 4} "
[[ -x "$CLI" ]] || { echo "framewright-cli not found at $CLI" >&2; exit 2; }
CLI=$(realpath "$CLI")
BASE=""
if [[ -n "${BASELINE:-}" ]]; then
    [[ -x "$BASELINE" ]] || { echo "no framewright-cli at $BASELINE (BASELINE)" >&2; exit 2; }
    BASE=$(realpath "$BASELINE")
fi
[[ -x /usr/bin/time ]] || { echo "/usr/bin/time is needed (Debian package time)" >&2; exit 2; }
for tool in ffmpeg ffprobe fc-match; do
    command -v "$tool" > /dev/null || { echo "$tool is needed" >&2; exit 2; }
done
[[ "$SECONDS_LONG" =~ ^[0-9]+$ && "$SECONDS_LONG" -ge 1 ]] ||
    { echo "seconds must be a whole number, 1 or more: $SECONDS_LONG" >&2; exit 2; }
[[ "$RUNS" =~ ^[0-9]+$ && "$RUNS" -ge 1 ]] || { echo "runs must be 1 or more: $RUNS" >&2; exit 2; }
want() { [[ "$GOALS" == *" $1 "* ]]; }  # goal: whether it was asked for

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
export XDG_CONFIG_HOME="$WORK/config" QT_QPA_PLATFORM=offscreen
mkdir -p "$XDG_CONFIG_HOME" "$WORK/out"
CLIP_DIR=${CLIPS:-$WORK/clips}
mkdir -p "$CLIP_DIR"
CLIP_DIR=$(realpath "$CLIP_DIR")

# Sources. The test pattern: 720p, 25 fps, flat colours and sharp edges, an
# easy picture for the decoder. The camera-like clip: a slowly zooming fractal
# (fine detail that keeps changing) blended with slowly drifting soft
# gradients, panned gently, softened a little like a lens and given temporal
# luma and chroma grain like a small sensor; 30 fps, coded as a phone would
# (x264 high profile, crf 20, 48 kHz AAC), made once at 1080p and at 720p.
TS720="$CLIP_DIR/testsrc2_720p_${SECONDS_LONG}s.mp4"
CAM1080="$CLIP_DIR/camera_1080p_${SECONDS_LONG}s.mp4"
CAM720="$CLIP_DIR/camera_720p_${SECONDS_LONG}s.mp4"
LOGO="$CLIP_DIR/logo.bmp"
if [[ ! -s "$TS720" ]]; then
    ffmpeg -nostdin -hide_banner -loglevel error -y \
        -f lavfi -i "testsrc2=size=1280x720:rate=25:duration=$SECONDS_LONG" \
        -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=$SECONDS_LONG" \
        -c:v libx264 -preset veryfast -crf 18 -pix_fmt yuv420p -c:a aac -ac 2 "$TS720.part.mp4"
    mv "$TS720.part.mp4" "$TS720"
fi
if [[ ! -s "$CAM1080" || ! -s "$CAM720" ]]; then
    echo "making the camera-like clips (${SECONDS_LONG} s at 1080p and 720p; a few minutes for 20 s)..."
    frames=$((SECONDS_LONG * 30))
    camera="mandelbrot=size=2112x1188:rate=30:maxiter=250:start_scale=0.03:end_scale=0.008:end_pts=$frames,\
format=yuv420p,hue=s=0.55[fractal];\
gradients=size=2112x1188:rate=30:c0=0x6080b0:c1=0xd0a070:c2=0x406030:nb_colors=3:speed=0.004,format=yuv420p[soft];\
[fractal][soft]blend=all_mode=softlight,\
crop=1920:1080:x='96+90*sin(t/4)':y='54+50*cos(t/5)',gblur=sigma=0.7,\
noise=c0s=10:c0f=t+u:c1s=5:c1f=t+u:c2s=5:c2f=t+u,format=yuv420p,split[v1080][big];\
[big]scale=1280:720:flags=bicubic[v720];\
anoisesrc=color=pink:amplitude=0.08:sample_rate=48000,aformat=channel_layouts=stereo,asplit[a1080][a720]"
    phone=(-c:v libx264 -profile:v high -preset medium -crf 20 -g 30 -pix_fmt yuv420p
        -c:a aac -b:a 192k -ar 48000 -ac 2 -frames:v "$frames" -t "$SECONDS_LONG")
    ffmpeg -nostdin -hide_banner -loglevel error -y -filter_complex "$camera" \
        -map '[v1080]' -map '[a1080]' "${phone[@]}" "$CAM1080.part.mp4" \
        -map '[v720]' -map '[a720]' "${phone[@]}" "$CAM720.part.mp4"
    mv "$CAM1080.part.mp4" "$CAM1080"
    mv "$CAM720.part.mp4" "$CAM720"
fi
[[ -s "$LOGO" ]] || ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "testsrc=size=400x100" \
    -frames:v 1 -pix_fmt bgr24 "$LOGO"
FONT=$(fc-match -f '%{file}' 'DejaVu Sans')
[[ -f "$FONT" ]] || { echo "the DejaVu Sans font file is needed (fonts-dejavu-core)" >&2; exit 2; }

# Settings: the profiles 102 and 103 keep the source size and use 2000 kbit/s
# (their sound is the shipped profiles' first choice: AAC, 128 kbit/s, two
# channels, 44100 Hz; their frame rate 25). No "FormatCode" is written, so a
# conversion without --profile uses the default profile with its shipped
# settings, as a fresh installation does. The format file is installed in
# the temporary config folder on first use.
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
"$CLI" profiles > "$WORK/profiles.txt" || { echo "$CLI profiles failed" >&2; exit 1; }
DEFAULT_CODE=$(sed -n 's/.*"FormatCode" defaults to \([0-9]*\).*/\1/p' "$XDG_CONFIG_HOME/orvextarnwellformat.ini")
[[ -n "$DEFAULT_CODE" ]] || { echo "the format file does not name the default profile" >&2; exit 1; }
"$CLI" options "$TS720" > "$WORK/options.default"
"$CLI" options "$TS720" --profile "$DEFAULT_CODE" > "$WORK/options.code"
cmp -s "$WORK/options.default" "$WORK/options.code" ||
    { echo "the default profile is not profile $DEFAULT_CODE" >&2; exit 1; }

# Edit set A (the goals' own) and edit set B (this bench's earlier set).
# shellcheck disable=SC2054  # the commas belong to --pos values
FW_EFFECTS_A=(--brightness 300 --contrast 20 --saturation 300 --exposure 30
    --text Sample --pos 40,40 --font-size 36 --opacity 255
    --image "$LOGO" --pos 600,300 --opacity 200)
# shellcheck disable=SC2054
FW_EFFECTS_B=(--brightness 300 --contrast 20 --saturation 300 --exposure 60
    --text "Framewright sample" --pos 40,40 --opacity 200
    --image "$LOGO" --pos 800,560 --opacity 125)
# The ffmpeg program's equivalents. Text sizes are points at 96 dpi (36 pt is
# 48 pixels, 26 pt 35); opacity A is alpha A/255, so the picture's single frame
# gets its alpha once and overlay repeats it. (Laid over opaque, it is a still
# block the encoders skip: x264 then spends about 0.6 processor-seconds less
# on the test pattern, which is less work than ours, not the same work done
# better.)
#
# The eq parameters give the ffmpeg program's picture the brightness, spread
# and colourfulness of ours, so that both encoders get the same kind of
# picture, and all four of eq's adjustments still run. They were found from
# snapshots at 0.5, 5, 10, 15 and 19 s of the 20 s clips (ours by
# `framewright-cli snapshot`, the ffmpeg program's by the same graph written
# to BMP), measured by signalstats after a 4:2:0 conversion: luma 10th
# percentile / mean / 90th percentile and mean saturation, averaged over the
# five, the ffmpeg program's against ours. One set of parameters does not fit
# both clips (on the test pattern's pure colours most of the change clips),
# so each clip has its own:
#  set A, test pattern: 40/127.1/210, saturation 112.0 against 40/127.8/210, 112.4
#  set A, camera-like:  70.0/143.0/202.6, saturation 55.0 against 70.2/142.8/202.8, 55.0
#  set B, test pattern: 40/126/210, saturation 113.8 against 40/127/210, 114.3
#   (with saturation=0.98 its picture was less colourful, saturation 105, and
#   x264 coded it faster than the unfiltered source)
#  set B, camera-like:  83.8/155.1/210.2, saturation 54.6 against 82.6/154.1/210.8, 54.8
declare -A EQ_A=([ts]="eq=brightness=0.015:contrast=1.26:saturation=1.13:gamma=1.1"
    [cam]="eq=brightness=0.1:contrast=1.25:saturation=1.45:gamma=1.15")
declare -A EQ_B=([ts]="eq=brightness=0.01:contrast=1.26:saturation=1.11:gamma=1.1"
    [cam]="eq=brightness=0.14:contrast=1.28:saturation=1.47:gamma=1.22")
ff_fx_a() {  # ts|cam: the graph for set A at the source size
    echo "[1:v]format=rgba,colorchannelmixer=aa=0.784[logo];\
[0:v]${EQ_A[$1]},drawtext=fontfile=$FONT:text=Sample:x=40:y=40:fontsize=48:fontcolor=blue[v];\
[v][logo]overlay=600:300"
}
ff_fx_b() {  # ts|cam: the graph for set B at the source size
    echo "[1:v]format=rgba,colorchannelmixer=aa=0.49[logo];\
[0:v]${EQ_B[$1]},drawtext=fontfile=$FONT:text='Framewright sample':x=40:y=40:fontsize=35:fontcolor=blue@0.8[v];\
[v][logo]overlay=800:560"
}
# The default profile from 1080p: the ffmpeg program scales first (1920x1080
# to 320x180 is 1/6) and then runs set A with every position and size at 1/6
# (the picture item scaled once), then pads.
sixth() { echo $((($1 + 3) / 6)); }
FF_FX_A_SMALL="[1:v]scale=$(sixth 400):$(sixth 100),format=rgba,colorchannelmixer=aa=0.784[logo];\
[0:v]scale=320:180,${EQ_A[cam]},\
drawtext=fontfile=$FONT:text=Sample:x=$(sixth 40):y=$(sixth 40):fontsize=$(sixth 48):fontcolor=blue[v];\
[v][logo]overlay=$(sixth 600):$(sixth 300),pad=320:240:0:30"
FF_DEFAULT=(-c:v libx264 -profile:v baseline -level 3.0 -maxrate 10M -bufsize 10M -b:v 768k -r 25
    -c:a aac -b:a 128k -ac 2 -ar 44100 -f ipod)

# Median of a list of numbers.
median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

show() {  # prints a command with its arguments quoted where needed
    local out="" a
    for a in "$@"; do
        if [[ "$a" =~ [^A-Za-z0-9_./:=,+-] ]]; then out+=" '${a//\'/\'\\\'\'}'"; else out+=" $a"; fi
    done
    echo "  ${out# }"
}

# Variants of the case being built: an id (unique in the run), a label and a
# command, kept in files since bash has no arrays of arrays. Each variant
# writes into its own output folder, emptied before every run.
CASE_IDS=()
declare -A LABEL T M C
variant() {  # id, label, command...
    local id=$1 label=$2
    shift 2
    CASE_IDS+=("$id")
    LABEL[$id]=$label
    mkdir -p "$WORK/out/$id"
    printf '%s\0' "$@" > "$WORK/cmd.$id"
}
ours() {  # id, label, source, convert options...: ours, and BASELINE's as before.id
    local id=$1 label=$2 src=$3
    shift 3
    variant "$id" "$label" "$CLI" convert "$src" --output-dir "$WORK/out/$id" "$@"
    if [[ -n "$BASE" ]]; then
        variant "before.$id" "$label (BASELINE)" "$BASE" convert "$src" --output-dir "$WORK/out/before.$id" "$@"
    fi
}
peer() {  # id, label, source, ffmpeg arguments after the inputs (the last is the output's name)...
    local id=$1 label=$2 src=$3
    shift 3
    local args=("$@") inputs=(-i "$src")
    args[-1]="$WORK/out/$id/${args[-1]}"
    # The picture item is the second input of the graphs that draw it.
    [[ " $* " == *" -filter_complex "* ]] && inputs+=(-i "$LOGO")
    variant "$id" "$label" ffmpeg -nostdin -hide_banner -loglevel error -y "${inputs[@]}" "${args[@]}"
}

once() {  # id: appends wall seconds, peak kB and processor seconds to t., m., c.id
    local id=$1 cmd
    mapfile -d '' -t cmd < "$WORK/cmd.$id"
    rm -rf "${WORK:?}/out/$id"/*
    /usr/bin/time -f "%e %M %U %S" -o "$WORK/time" "${cmd[@]}" > /dev/null 2> "$WORK/err" ||
        { cat "$WORK/err" >&2; echo "failed: $(show "${cmd[@]}")" >&2; exit 1; }
    read -r wall rss user sys < "$WORK/time"
    echo "$wall" >> "$WORK/t.$id"
    echo "$rss" >> "$WORK/m.$id"
    echo "$user $sys" | awk '{print $1 + $2}' >> "$WORK/c.$id"
}

run_case() {  # title: runs the variants added since the last case, prints their medians
    local title=$1 id cmd
    echo
    echo "$title, commands:"
    for id in "${CASE_IDS[@]}"; do
        mapfile -d '' -t cmd < "$WORK/cmd.$id"
        echo "${LABEL[$id]}:"
        show "${cmd[@]}"
        : > "$WORK/t.$id"
        : > "$WORK/m.$id"
        : > "$WORK/c.$id"
    done
    for ((i = 0; i < RUNS; i++)); do
        for id in "${CASE_IDS[@]}"; do once "$id"; done
    done
    printf '%-44s %8s %10s %8s\n' "$title" "wall s" "peak kB" "cpu s"
    for id in "${CASE_IDS[@]}"; do
        T[$id]=$(median < "$WORK/t.$id")
        M[$id]=$(median < "$WORK/m.$id")
        C[$id]=$(median < "$WORK/c.$id")
        printf '  %-42s %8.2f %10d %8.2f\n' "${LABEL[$id]}" "${T[$id]}" "${M[$id]}" "${C[$id]}"
    done
    CASE_IDS=()
}

# The stream facts two outputs must share (the video bit rate is compared
# apart: within x2 of each other).
facts() {  # file
    ffprobe -v error -show_entries stream=codec_type,codec_name,profile,level,width,height,avg_frame_rate,sample_rate,channels \
        -of compact=p=0:nk=0 "$1" | sort
}
vrate() {  # file: the video stream's bit rate, else the file's
    local r
    r=$(ffprobe -v error -select_streams v:0 -show_entries stream=bit_rate -of default=nw=1:nk=1 "$1")
    [[ "$r" =~ ^[0-9]+$ ]] || r=$(ffprobe -v error -show_entries format=bit_rate -of default=nw=1:nk=1 "$1")
    echo "$r"
}
MISMATCHES=0
same_output() {  # our id, peer id
    local a b
    a=$(find "$WORK/out/$1" -type f | head -n 1)
    b=$(find "$WORK/out/$2" -type f | head -n 1)
    [[ -n "$a" && -n "$b" ]] || { echo "  no output to compare for $1 / $2" >&2; exit 1; }
    if [[ "$(facts "$a")" == "$(facts "$b")" ]] &&
        awk -v x="$(vrate "$a")" -v y="$(vrate "$b")" 'BEGIN {exit !(x > 0 && y > 0 && x / y < 2 && y / x < 2)}'; then
        echo "  outputs alike: ${LABEL[$1]} / ${LABEL[$2]} ($(facts "$a" | grep video | head -n 1), $(vrate "$a") / $(vrate "$b") bit/s)"
    else
        MISMATCHES=$((MISMATCHES + 1))
        echo "  OUTPUTS DIFFER: ${LABEL[$1]} / ${LABEL[$2]}"
        echo "    ours:   $(facts "$a" | tr '\n' ' ') video $(vrate "$a") bit/s"
        echo "    ffmpeg: $(facts "$b" | tr '\n' ' ') video $(vrate "$b") bit/s"
    fi
}

# The summary: one row per goal, case and measure. "after" is CLI's ratio,
# "before" BASELINE's (its runs in place of ours, the ffmpeg program's runs
# the same); the verdict is the after ratio's.
ROWS=()
row() {  # goal, case, measure (wall|cpu|memory), limit, numerator id, denominator id
    local goal=$1 what=$2 measure=$3 limit=$4 num=$5 den=$6 after before="-" bnum bden
    local figures=T
    [[ $measure == cpu ]] && figures=C
    [[ $measure == memory ]] && figures=M
    local -n table=$figures
    [[ -n "${table[$num]:-}" && -n "${table[$den]:-}" ]] || return 0
    after=$(awk -v a="${table[$num]}" -v b="${table[$den]}" 'BEGIN {printf "%.3f", a / b}')
    bnum="before.$num"
    bden=$den
    [[ -n "${table[before.$den]:-}" ]] && bden="before.$den"
    if [[ -n "${table[$bnum]:-}" ]]; then
        before=$(awk -v a="${table[$bnum]}" -v b="${table[$bden]}" 'BEGIN {printf "x%.3f", a / b}')
    fi
    local verdict
    verdict=$(awk -v r="$after" -v l="$limit" 'BEGIN {print (r <= l + 0.0005) ? "ok" : "over"}')
    ROWS+=("$(printf '%-4s %-52s %-6s x%-5s %7s  x%-6s %s' "$goal" "$what" "$measure" "$limit" "$before" "$after" "$verdict")")
}
rows_against_peer() {  # goal, case, limit, our id, peer id: wall and cpu
    row "$1" "$2" wall "$3" "$4" "$5"
    row "$1" "$2" cpu "$3" "$4" "$5"
}

echo "framewright-cli: $CLI${BASE:+ (before: $BASE)}"
echo "sources: $SECONDS_LONG s; test pattern 1280x720 25 fps, camera-like 1920x1080 and 1280x720 30 fps;"
echo "medians of $RUNS alternating runs; goals:$GOALS; default profile: $DEFAULT_CODE"
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"

# Goals 1 and 2: the default profile (no --profile) from the camera-like clip.
if want 1 || want 4; then
    ours d720.plain "ours, default profile, 720p" "$CAM720"
    peer d720.ff "ffmpeg, default profile, 720p" "$CAM720" -vf "scale=320:180,pad=320:240:0:30" "${FF_DEFAULT[@]}" out.mp4
    run_case "default profile from the 720p camera-like clip"
    same_output d720.plain d720.ff
fi
if want 1 || want 2 || want 4; then
    ours d1080.plain "ours, default profile, 1080p" "$CAM1080"
    peer d1080.ff "ffmpeg, default profile, 1080p" "$CAM1080" -vf "scale=320:180,pad=320:240:0:30" "${FF_DEFAULT[@]}" out.mp4
    if want 2 || want 4; then
        ours d1080.A "ours, default profile, 1080p, set A" "$CAM1080" "${FW_EFFECTS_A[@]}"
        peer d1080.ffA "ffmpeg, default profile, 1080p, scale,eq,drawtext,overlay,pad" "$CAM1080" \
            -filter_complex "$FF_FX_A_SMALL" "${FF_DEFAULT[@]}" out.mp4
    fi
    run_case "default profile from the 1080p camera-like clip"
    same_output d1080.plain d1080.ff
    [[ -n "${LABEL[d1080.A]:-}" ]] && same_output d1080.A d1080.ffA
fi

# Goals 3 and 4: the profiles 102 and 103 at the source size, both sources.
if want 3 || want 4; then
    for code in ${PROFILES:-102 103}; do
        case $code in
            102) codec=(-c:v mpeg4) name="MPEG-4" ;;
            103) codec=(-c:v libx264 -profile:v high) name="H.264" ;;  # as the profile's preset
            *) echo "PROFILES may hold 102 and 103, not $code" >&2; exit 2 ;;
        esac
        for src in ts cam; do
            [[ $src == ts ]] && clip=$TS720 srcname="test pattern"
            [[ $src == cam ]] && clip=$CAM720 srcname="camera-like"
            c="$code.$src"
            ours "$c.plain" "ours, plain" "$clip" --profile "$code"
            peer "$c.ff" "ffmpeg, plain" "$clip" "${codec[@]}" -b:v 2000k -r 25 "${PROFILE_AUDIO[@]}" out.mp4
            if want 3; then
                ours "$c.A" "ours, set A" "$clip" --profile "$code" "${FW_EFFECTS_A[@]}"
                ours "$c.B" "ours, set B" "$clip" --profile "$code" "${FW_EFFECTS_B[@]}"
                peer "$c.ffA" "ffmpeg, set A" "$clip" -filter_complex "$(ff_fx_a $src)" \
                    "${codec[@]}" -b:v 2000k -r 25 "${PROFILE_AUDIO[@]}" out.mp4
                peer "$c.ffB" "ffmpeg, set B" "$clip" -filter_complex "$(ff_fx_b $src)" \
                    "${codec[@]}" -b:v 2000k -r 25 "${PROFILE_AUDIO[@]}" out.mp4
            fi
            run_case "$name ($code) at 720p from the $srcname clip"
            same_output "$c.plain" "$c.ff"
        done
    done
fi
echo
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"

if want 1; then
    rows_against_peer 1 "default, 720p cam: plain / ffmpeg" 1.00 d720.plain d720.ff
    rows_against_peer 1 "default, 1080p cam: plain / ffmpeg" 1.00 d1080.plain d1080.ff
fi
if want 2; then
    rows_against_peer 2 "default, 1080p cam: set A / our plain" 1.02 d1080.A d1080.plain
    rows_against_peer 2 "default, 1080p cam: set A / ffmpeg scale,eq,..,pad" 1.00 d1080.A d1080.ffA
fi
for goal in 3 4; do
    want $goal || continue
    for code in ${PROFILES:-102 103}; do
        [[ $code == 102 ]] && name="MPEG-4" || name="H.264"
        for src in ts cam; do
            [[ $src == ts ]] && srcname="pattern" || srcname="cam"
            c="$code.$src"
            if [[ $goal == 3 ]]; then
                for set in A B; do
                    rows_against_peer 3 "$name 720p $srcname: set $set / ffmpeg set $set" 1.00 "$c.$set" "$c.ff$set"
                    rows_against_peer 3 "$name 720p $srcname: set $set / our plain" 1.10 "$c.$set" "$c.plain"
                done
            else
                rows_against_peer 4 "$name 720p $srcname: plain / ffmpeg plain" 1.05 "$c.plain" "$c.ff"
            fi
        done
    done
done
if want 4; then
    for pair in d720.plain:d720.ff d1080.plain:d1080.ff d1080.A:d1080.ffA; do
        row 4 "memory, ${LABEL[${pair%%:*}]:-}" memory 1.2 "${pair%%:*}" "${pair##*:}"
    done
    for code in ${PROFILES:-102 103}; do
        for src in ts cam; do
            for v in "" A B; do
                row 4 "memory, $code $src ${v:-plain} / ffmpeg" memory 1.2 "$code.$src.${v:-plain}" "$code.$src.ff$v"
            done
        done
    done
fi
echo
echo "Goals (ratio = ours / reference; before = BASELINE, after = $CLI)"
printf '%-4s %-52s %-6s %-6s %7s  %-7s %s\n' goal case measure limit before after verdict
printf '%s\n' "${ROWS[@]}"
over=$(printf '%s\n' "${ROWS[@]}" | grep -c ' over$' || true)
echo "$((${#ROWS[@]} - over)) ok, $over over; outputs that differ from the ffmpeg program's: $MISMATCHES"
