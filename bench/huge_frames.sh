#!/usr/bin/env bash
# Conversions to frame sizes up to the largest the bounds allow: the peak
# memory of a whole run next to the figure the program works out before it
# starts (which refuses what cannot fit in the free memory), and how long a
# SIGTERM takes to end the run once it is writing.
#
#   bench/huge_frames.sh [CLI] [RUNS]
#
# CLI defaults to build/release/bin/framewright-cli of this script's project;
# RUNS (default 3) stops per case, the median is printed. The estimate is read
# from the refusal the program gives under an address-space limit that leaves
# less room than any conversion needs (prlimit), so the figure is exactly the
# program's own.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
cli="${1:-$here/../build/release/bin/framewright-cli}"
runs="${2:-3}"
[[ -x "$cli" ]] || { echo "no framewright-cli at $cli" >&2; exit 2; }
for tool in ffmpeg prlimit /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "$tool is needed" >&2; exit 2; }
done

work="$(mktemp -d "${TMPDIR:-/tmp}/fwbench-XXXXXX")"
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$work/config" HOME="$work"
mkdir -p "$work/config" "$work/out"

src="$work/src.mp4"
ffmpeg -v error -f lavfi -i testsrc2=size=640x360:rate=25:duration=6 \
  -f lavfi -i sine=duration=6 -c:v mpeg4 -c:a aac "$src"
short="$work/short.mp4"
ffmpeg -v error -i "$src" -t 1 -c copy "$short"

median() { sort -g | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }

# Seconds from SIGTERM to the end of a run that is writing a huge picture.
stop_seconds() {  # codec size
  rm -rf "$work/out"/* "$work/out"/.[!.]* 2>/dev/null || true
  "$cli" encode "$src" "$work/out/x.mp4" --out "VideoCodec=$1" --out "FrameSize=$2" \
    >/dev/null 2>&1 &
  local pid=$! t0 t1
  sleep 4
  t0=$(date +%s.%N)
  kill -TERM "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  t1=$(date +%s.%N)
  echo "$t1 - $t0" | bc
}

printf '%-8s %-10s %12s %14s %10s\n' codec size "peak (MB)" "estimate (MB)" "stop (s)"
for codec in libx264 mpeg4; do
  for size in 1920x1080 4096x2160 8192x8192; do
    rm -rf "$work/out"/*
    /usr/bin/time -f %M -o "$work/peak" "$cli" encode "$short" "$work/out/x.mp4" \
      --out "VideoCodec=$codec" --out "FrameSize=$size" >/dev/null 2>&1 || true
    peak=$(( $(tail -n 1 "$work/peak") / 1024 ))
    estimate=$({ prlimit --as=520000000 "$cli" encode "$short" "$work/out/y.mp4" \
      --out "VideoCodec=$codec" --out "FrameSize=$size" 2>&1 >/dev/null || true; } |
      sed -n 's/.*needs about \([0-9.]*\) \([MG]\)B.*/\1 \2/p' |
      awk '{print ($2 == "G") ? int($1 * 1024) : int($1)}')
    stop=$(for ((r = 0; r < runs; r++)); do stop_seconds "$codec" "$size"; done | median)
    printf '%-8s %-10s %12s %14s %10s\n' "$codec" "$size" "$peak" "${estimate:-?}" "$stop"
  done
done
