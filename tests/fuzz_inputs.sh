#!/usr/bin/env bash
# Runs mutated media files through `framewright-cli probe`, `encode`,
# `convert` and `snapshot`, and the base clips through `encode` into formats
# that write files of their own (HLS, DASH, numbered pictures), and sorts
# every run into a clean failure (an exit code of 1 or 2 with a message), a
# success (exit 0 and the file written, a converted one with the kinds of
# stream and the length of its source), or anything else: a crash, a
# sanitizer report, a time-out, a file left behind, or a wrong file called
# done. Anything else is a fault. Run on demand (not part of the test suite):
#
#   tests/fuzz_inputs.sh [CLI] [MUTATIONS_PER_CLIP] [SEED]
#
# CLI defaults to the AddressSanitizer build (build/asan/bin/framewright-cli)
# when it exists, else the release build. The base clips are made with the
# `ffmpeg` program; each is mutated by byte flips, truncation and corrupted
# time stamps. A few crafted files (empty, one byte, noise, a cut header) are
# added. The same seed makes the same inputs. The work folder and a log with
# the output of every run that was not clean are kept and named at the end;
# the summary is the last four lines, the last one counting the faults by
# kind. FUZZ_TIMEOUT sets the seconds one run may take (30);
# FUZZ_INPUTS_ONLY=1 only makes the inputs.
set -uo pipefail
export LC_ALL=C

here="$(cd "$(dirname "$0")/.." && pwd)"
cli="${1:-}"
if [ -z "$cli" ]; then
  cli="$here/build/asan/bin/framewright-cli"
  [ -x "$cli" ] || cli="$here/build/release/bin/framewright-cli"
fi
per_clip="${2:-20}"
RANDOM="${3:-16}"
timeout_s="${FUZZ_TIMEOUT:-30}"
[ -x "$cli" ] || { echo "no framewright-cli at $cli" >&2; exit 2; }
command -v ffmpeg >/dev/null || { echo "the ffmpeg program is needed" >&2; exit 2; }

work="$(mktemp -d /tmp/fw-fuzz.XXXXXX)"
log="$work/report.log"
mkdir -p "$work/in" "$work/out" "$work/config" "$work/home"
export XDG_CONFIG_HOME="$work/config" HOME="$work/home"
# convert: the MPEG-4 profile at a small size, so a run takes about a second.
printf '[settings]\nFormatCode=102\n[formatInfo102]\nparaVideoSize=160x120\n' \
  > "$work/config/orvextarnwellconverter.ini"
export QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
echo "cli: $cli"
echo "work folder: $work"

# ---- base clips
make_clip() {  # name, then ffmpeg output options
  local name="$1"; shift
  ffmpeg -hide_banner -loglevel error -y \
    -f lavfi -i "testsrc2=size=320x240:rate=25:duration=3" \
    -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=3" \
    -pix_fmt yuv420p -fflags +bitexact -flags +bitexact "$@" "$work/base/$name" || { echo "ffmpeg failed for $name" >&2; exit 2; }
}
mkdir -p "$work/base"
make_clip mp4_mpeg4_aac.mp4 -c:v mpeg4 -c:a aac
make_clip mp4_h264_aac.mp4 -c:v libx264 -preset ultrafast -c:a aac
make_clip flv_flv1_mp3.flv -c:v flv -c:a libmp3lame -ar 44100
make_clip ps_mpeg2_mp2.mpg -c:v mpeg2video -c:a mp2 -f vob
make_clip ts_h264_aac.ts -c:v libx264 -preset ultrafast -c:a aac
make_clip avi_mjpeg_pcm.avi -c:v mjpeg -pix_fmt yuvj420p -c:a pcm_s16le
make_clip mkv_mpeg4_vorbis.mkv -c:v mpeg4 -c:a libvorbis
# An intact clip must convert, or every convert run below would be a "clean"
# failure that tries nothing (a program without its format file, say).
if ! timeout -k 5 "$timeout_s" "$cli" convert "$work/base/mp4_mpeg4_aac.mp4" \
    --output-dir "$work/out" > "$work/stdout" 2>&1; then
  echo "convert of an intact clip failed; nothing would be tried:" >&2
  cat "$work/stdout" >&2
  exit 2
fi
rm -rf "${work:?}/out/"*

# ---- mutations
# Random numbers come from the shell's $RANDOM, seeded once; subshells reseed
# it, so nothing that draws one runs in a $(...).
R=0
rand32() { R=$(( (RANDOM << 15) | RANDOM )); }
poke() {  # file offset byte
  printf "\\x$(printf %02x "$3")" | dd of="$1" bs=1 seek="$2" count=1 conv=notrunc status=none
}
flip_bytes() {  # file count
  local size; size=$(stat -c %s "$1")
  for ((k = 0; k < $2; k++)); do rand32; poke "$1" $(( R % size )) $(( RANDOM % 256 )); done
}
truncate_somewhere() {
  local size; size=$(stat -c %s "$1")
  rand32
  truncate -s $(( R % size )) "$1"
}
# Time stamps: the PTS/DTS bytes of program and transport stream packets, or
# the timing boxes of MP4 files (sample durations, composition offsets, edit
# lists, media and track headers).
corrupt_time_stamps() {  # file
  local offsets all
  mapfile -t all < <(grep -obUaP '\x00\x00\x01[\xc0-\xef]' "$1" | cut -d: -f1)
  if [ ${#all[@]} -gt 0 ]; then
    for ((j = 0; j < 3; j++)); do
      local o=${all[$(( RANDOM % ${#all[@]} ))]}
      for ((k = 9; k < 19; k++)); do
        [ $(( RANDOM % 3 )) -eq 0 ] && poke "$1" $(( o + k )) $(( RANDOM % 256 ))
      done
    done
    return
  fi
  offsets=$(grep -obUa -e stts -e ctts -e elst -e mdhd -e tkhd -e mvhd "$1" | cut -d: -f1)
  [ -n "$offsets" ] || { flip_bytes "$1" 8; return; }
  for o in $offsets; do
    for ((k = 0; k < 6; k++)); do poke "$1" $(( o + 4 + RANDOM % 40 )) $(( RANDOM % 256 )); done
  done
}

n=0
for base in "$work"/base/*; do
  name=$(basename "$base")
  ext="${name##*.}"
  for ((i = 0; i < per_clip; i++)); do
    f="$work/in/${name%.*}_m$i.$ext"
    cp "$base" "$f"
    case $(( i % 4 )) in
      0) flip_bytes "$f" $(( 1 + RANDOM % 8 )) ;;
      1) flip_bytes "$f" $(( 20 + RANDOM % 200 )) ;;
      2) truncate_somewhere "$f"; flip_bytes "$f" $(( RANDOM % 3 )) ;;
      3) corrupt_time_stamps "$f" ;;
    esac
    n=$((n + 1))
  done
done
# Crafted files.
: > "$work/in/crafted_empty.mp4"
printf 'x' > "$work/in/crafted_one_byte.flv"
noise_seed=$RANDOM  # drawn here: a pipeline's commands run in subshells
ffmpeg -hide_banner -loglevel error -f lavfi -i "anoisesrc=duration=3:seed=$noise_seed" \
  -f s16le - 2>/dev/null | head -c 200000 > "$work/in/crafted_noise.mkv"
head -c 1024 "$work/base/mp4_mpeg4_aac.mp4" > "$work/in/crafted_header_only.mp4"
head -c 65536 /dev/zero > "$work/in/crafted_zeros.avi"
cp "$work/base/ps_mpeg2_mp2.mpg" "$work/in/crafted_ps_as.mp4"  # wrong extension
n=$((n + 6))

[ -n "${FUZZ_INPUTS_ONLY:-}" ] && { echo "inputs in $work/in"; exit 0; }

# ---- runs
clean=0 ok=0 other=0 runs=0 crashes=0 hangs=0 leftovers=0 wrongs=0

# What a converted file lacks against its source, as ffprobe reads both: a
# kind of stream the source has (the profile writes picture and sound), or
# length (beyond half a second and 3%, where the source's length is not a
# guess from its bit rate). Prints nothing when the file is as it should be.
probe_kinds() { ffprobe -v error -show_entries stream=codec_type -of csv=p=0 "$1" | sort -u | tr '\n' ' '; }
probe_length() { ffprobe -v error -show_entries format=duration -of csv=p=0 "$1"; }
wrong_output() {  # source, output
  local kind
  for kind in $(probe_kinds "$1"); do
    case "$kind" in video | audio)
      probe_kinds "$2" | grep -qw "$kind" || { echo "no $kind stream"; return; } ;;
    esac
  done
  ffprobe -v warning "$1" 2>&1 | grep -q 'Estimating duration from bitrate' && return
  local a b
  a=$(probe_length "$1"); b=$(probe_length "$2")
  case "$a$b" in *[!0-9.]* | '') return ;; esac
  awk -v a="$a" -v b="$b" 'BEGIN { d = a - b; if (d < 0) d = -d;
    if (d > 0.5 && d > 0.03 * a) printf "lasts %.2f s of the source'"'"'s %.2f s\n", b, a }'
}
classify() {  # input, command, rc, stderr file, output file expected on success
  local in="$1" cmd="$2" rc="$3" err="$4" out="$5" verdict
  # convert reports a file that failed on stdout ("failed: SOURCE: reason").
  local said="$err"
  [ -s "$err" ] || said="$work/stdout"
  # Only a success may leave a file, and only the one asked for.
  local left
  if [ "$rc" -eq 0 ]; then
    left=$(find "$work/out" -mindepth 1 -maxdepth 1 ! -path "$out" | head -3)
  else
    left=$(find "$work/out" -mindepth 1 -maxdepth 1 | head -3)
  fi
  if grep -qE 'ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:|SUMMARY: .*Sanitizer' "$err"; then
    verdict="sanitizer report"
  elif [ "$rc" -eq 124 ] || [ "$rc" -eq 137 ]; then
    verdict="time-out"
  elif [ "$rc" -gt 128 ]; then
    verdict="killed by signal $((rc - 128))"
  elif [ -n "$left" ]; then
    verdict="left behind: $left"
  elif [ "$rc" -eq 0 ]; then
    if [ -n "$out" ] && [ ! -s "$out" ]; then
      verdict="success without a file"
    elif [ "$cmd" = convert ] && wrong=$(wrong_output "$in" "$out") && [ -n "$wrong" ]; then
      verdict="wrong file: $wrong"
    else
      verdict=ok
    fi
  elif { [ "$rc" -eq 1 ] || [ "$rc" -eq 2 ]; } && [ -s "$said" ]; then
    verdict=clean
  else
    verdict="exit $rc without a message"
  fi
  runs=$((runs + 1))
  case "$verdict" in
    ok) ok=$((ok + 1)) ;;
    clean) clean=$((clean + 1)) ;;
    *) other=$((other + 1))
       case "$verdict" in
         "sanitizer report" | killed*) crashes=$((crashes + 1)) ;;
         time-out) hangs=$((hangs + 1)) ;;
         left*) leftovers=$((leftovers + 1)) ;;
         wrong*) wrongs=$((wrongs + 1)) ;;
       esac
       { echo "=== $verdict: $cmd $(basename "$in")"; tail -n 30 "$err"; } >> "$log"
       echo "  $verdict: $cmd $(basename "$in")" ;;
  esac
  rm -rf "${work:?}/out/"* "$work/out/".[!.]* 2>/dev/null
}

run() {  # input, command name, expected output ('' for none), then the arguments
  local in="$1" cmd="$2" out="$3"; shift 3
  timeout -k 5 "$timeout_s" "$cli" "$@" > "$work/stdout" 2> "$work/stderr"
  classify "$in" "$cmd" $? "$work/stderr" "$out"
}

: > "$log"
for f in "$work"/in/*; do
  stem=$(basename "${f%.*}")
  run "$f" probe "" probe "$f"
  run "$f" encode "$work/out/x.mp4" encode "$f" "$work/out/x.mp4" \
      --out VideoCodec=mpeg4 --out AudioCodec=aac --out FrameSize=160x120
  run "$f" convert "$work/out/${stem}_(new).mp4" convert "$f" --output-dir "$work/out"
  run "$f" snapshot "$work/out/x.bmp" snapshot "$f" --time 1 -o "$work/out/x.bmp"
done
# Formats whose muxer writes files of its own: refused, whatever the input,
# with nothing written.
for f in "$work"/base/*; do
  run "$f" encode-hls "" encode "$f" "$work/out/x.m3u8" --out VideoCodec=mpeg4
  run "$f" encode-dash "" encode "$f" "$work/out/x.mpd" --out FileFormat=dash
  run "$f" encode-image2 "" encode "$f" "$work/out/x%03d.png"
done

echo "log of the runs that were not clean: $log"
echo "inputs tried: $n ($runs runs)"
echo "clean failures: $clean"
echo "successes: $ok"
echo "anything else: $other (crashes or sanitizer reports: $crashes, time-outs: $hangs, files left behind: $leftovers, wrong files called done: $wrongs)"
[ "$other" -eq 0 ]
