#!/usr/bin/env bash
# A batch of several files at once against one at a time: eight different
# generated clips (four 720p, four 1080p, H.264 + AAC) through `convert`
#   - with the MPEG-4 profile (102, 320x240): --jobs 1, --jobs auto, --jobs 2,
#     and the ffmpeg program doing the same conversions two at a time
#     (xargs -P 2);
#   - with the H.264 profile (103): --jobs 1 and --jobs 2.
#
#   bash bench/batch_parallel.sh [path/to/framewright-cli] [seconds] [runs]
#
# Prints the commands, then per profile the medians of wall time and peak
# memory (the largest resident size of the process), the ratios the goals are
# stated in, and the bound on the batch's peak: the sum of the single peaks
# (one 720p and one 1080p clip converted alone) of as many of the largest
# tasks as ran at once. Every output of a parallel run is compared with the
# one-at-a-time run's (duration and streams as ffprobe reports them); a
# difference is printed and makes the exit status 1. The variants take
# turns, so load from elsewhere falls on all of them alike; the machine's
# load average is printed before and after.
set -euo pipefail

CLI=${1:-build/release/bin/framewright-cli}
LENGTH=${2:-20}
RUNS=${3:-3}
[[ -x "$CLI" ]] || { echo "framewright-cli not found at $CLI" >&2; exit 1; }
CLI=$(realpath "$CLI")
[[ -x /usr/bin/time ]] || { echo "/usr/bin/time is needed" >&2; exit 2; }

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
export XDG_CONFIG_HOME="$WORK/config" HOME="$WORK/home" QT_QPA_PLATFORM=offscreen
mkdir -p "$XDG_CONFIG_HOME" "$HOME" "$WORK/clips"
cat > "$XDG_CONFIG_HOME/orvextarnwellconverter.ini" <<INI
[settings]
FormatCode=102
OutPutDir=$WORK/out
INI

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) processors"

# Eight different clips: the test picture with grain of its own strength (so
# that no two cost the same to decode), a tone of its own pitch.
CLIPS=()
make_clip() {  # name, size, grain, pitch
    local out="$WORK/clips/$1.mp4"
    ffmpeg -nostdin -hide_banner -loglevel error -y \
        -f lavfi -i "testsrc2=size=$2:rate=25:duration=$LENGTH,noise=alls=$3:allf=t" \
        -f lavfi -i "sine=frequency=$4:sample_rate=44100:duration=$LENGTH" \
        -c:v libx264 -preset veryfast -crf 23 -pix_fmt yuv420p -c:a aac -ac 2 "$out"
    CLIPS+=("$out")
}
make_clip hd1 1280x720 4 330
make_clip hd2 1280x720 8 440
make_clip hd3 1280x720 12 550
make_clip hd4 1280x720 16 660
make_clip fhd1 1920x1080 4 370
make_clip fhd2 1920x1080 8 480
make_clip fhd3 1920x1080 12 590
make_clip fhd4 1920x1080 16 700

median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
ratio() { echo "$1 $2" | awk '{printf "%.3f", $1 / $2}'; }

# The ffmpeg program's equivalent of the MPEG-4 profile as `options` shows it:
# mpeg4 at 768 kbit/s, 320x240 (the picture stretched, as the profile's full
# zoom does), 25 frames a second; AAC 128 kbit/s, two channels, 44100 Hz.
# Called by xargs as: sh ffmpeg_one.sh OUTPUT_FOLDER CLIP.
cat > "$WORK/ffmpeg_one.sh" <<'SH'
exec ffmpeg -nostdin -hide_banner -loglevel error -y -i "$2" \
    -c:v mpeg4 -b:v 768k -s 320x240 -r 25 -c:a aac -b:a 128k -ac 2 -ar 44100 \
    "$1/$(basename "$2" .mp4)_(new).mp4"
SH

# The command of a variant of ours; the clips follow it.
command_of() {  # variant, output folder
    case $1 in
        mp4_one) echo "$CLI convert --profile 102 --jobs 1 --output-dir $2" ;;
        mp4_auto) echo "$CLI convert --profile 102 --jobs auto --output-dir $2" ;;
        mp4_two) echo "$CLI convert --profile 102 --jobs 2 --output-dir $2" ;;
        h264_one) echo "$CLI convert --profile 103 --jobs 1 --output-dir $2" ;;
        h264_two) echo "$CLI convert --profile 103 --jobs 2 --output-dir $2" ;;
    esac
}

once() {  # variant: appends wall seconds and peak kB to t.variant and m.variant
    local v=$1 out="$WORK/out.$1"
    rm -rf "$out" && mkdir -p "$out"
    if [[ $v == ffmpeg_two ]]; then
        printf '%s\n' "${CLIPS[@]}" > "$WORK/list"
        /usr/bin/time -f "%e %M" -o "$WORK/time" \
            xargs -P 2 -n 1 -a "$WORK/list" sh "$WORK/ffmpeg_one.sh" "$out" \
            > /dev/null 2> "$WORK/err" ||
            { cat "$WORK/err" >&2; echo "failed: $v" >&2; exit 1; }
    else
        # shellcheck disable=SC2046
        /usr/bin/time -f "%e %M" -o "$WORK/time" $(command_of "$v" "$out") "${CLIPS[@]}" \
            > /dev/null 2> "$WORK/err" ||
            { cat "$WORK/err" >&2; echo "failed: $v" >&2; exit 1; }
        grep -o 'converting [0-9]* files, [0-9]* at a time' "$WORK/err" > "$WORK/at.$v" || true
    fi
    read -r wall rss < "$WORK/time"
    echo "$wall" >> "$WORK/t.$v"
    echo "$rss" >> "$WORK/m.$v"
}

# Duration and streams of every output of a folder, one line each.
describe() {  # folder
    local f
    for f in "$1"/*; do
        printf '%s %s\n' "$(basename "$f")" "$(ffprobe -v error -show_entries \
            format=duration:stream=codec_type,codec_name,width,height,sample_rate,channels \
            -of compact=p=0:nk=1 "$f" | tr '\n' ' ')"
    done
}

# A single clip alone: its peak (kB).
single_peak() {  # profile, clip
    rm -rf "$WORK/single" && mkdir -p "$WORK/single"
    /usr/bin/time -f "%M" -o "$WORK/time" "$CLI" convert --profile "$1" --jobs 1 \
        --output-dir "$WORK/single" "$2" > /dev/null 2>&1
    cat "$WORK/time"
}

STATUS=0
run_profile() {  # profile code, variants...
    local code=$1; shift
    local variants=("$@") v i
    for v in "${variants[@]}"; do : > "$WORK/t.$v"; : > "$WORK/m.$v"; done
    echo
    echo "profile $code, commands (the eight clips follow each):"
    for v in "${variants[@]}"; do
        if [[ $v == ffmpeg_two ]]; then
            echo "  xargs -P 2 -n 1 over the clips, each:" \
                "$(grep -v '^#' "$WORK/ffmpeg_one.sh" | tr -d '\\\n' | sed 's/  */ /g')" \
                "(\$1 OUT, \$2 the clip)"
        else
            echo "  $(command_of "$v" OUT)"
        fi
    done
    for ((i = 0; i < RUNS; i++)); do
        for v in "${variants[@]}"; do once "$v"; done
    done
    local one=${variants[0]}
    declare -A T M
    for v in "${variants[@]}"; do
        T[$v]=$(median < "$WORK/t.$v")
        M[$v]=$(median < "$WORK/m.$v")
    done
    local p720 p1080
    p720=$(single_peak "$code" "${CLIPS[0]}")
    p1080=$(single_peak "$code" "${CLIPS[4]}")
    printf '%-12s %8s %8s %10s %10s %14s  %s\n' "variant" "wall s" "x one" "peak kB" "at once" \
        "bound kB" "outputs vs one at a time"
    describe "$WORK/out.$one" > "$WORK/desc.$one"
    for v in "${variants[@]}"; do
        local at=1 bound verdict="-"
        [[ -s "$WORK/at.$v" ]] && at=$(awk '{print $4}' "$WORK/at.$v")
        [[ $v == ffmpeg_two ]] && at=2
        # The largest tasks are the 1080p ones; there are four of them.
        bound=$(( (at <= 4 ? at : 4) * p1080 + (at > 4 ? (at - 4) * p720 : 0) ))
        if [[ $v != "$one" ]]; then
            describe "$WORK/out.$v" > "$WORK/desc.$v"
            if diff -q "$WORK/desc.$one" "$WORK/desc.$v" > /dev/null; then
                verdict="same durations and streams"
            elif [[ $v == ffmpeg_two ]]; then
                verdict="(another program: not compared)"
            else
                verdict="DIFFERENT"
                STATUS=1
                diff "$WORK/desc.$one" "$WORK/desc.$v" >&2 || true
            fi
        fi
        [[ $v == ffmpeg_two ]] && bound="-"
        printf '%-12s %8s %8s %10s %10s %14s  %s\n' "$v" "${T[$v]}" "$(ratio "${T[$v]}" "${T[$one]}")" \
            "${M[$v]}" "$at" "$bound" "$verdict"
    done
    echo "single peaks: 720p $p720 kB, 1080p $p1080 kB"
    if [[ " ${variants[*]} " == *" ffmpeg_two "* ]]; then
        echo "mp4_two / ffmpeg_two wall: $(ratio "${T[mp4_two]}" "${T[ffmpeg_two]}")," \
            "mp4_auto / ffmpeg_two: $(ratio "${T[mp4_auto]}" "${T[ffmpeg_two]}")"
    fi
}

echo "$LENGTH s clips, $RUNS runs of each variant, medians"
run_profile 102 mp4_one mp4_auto mp4_two ffmpeg_two
run_profile 103 h264_one h264_two
echo
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
exit $STATUS
