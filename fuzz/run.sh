#!/usr/bin/env bash
# Runs one libFuzzer target for a while, as the test suite does:
#
#   fuzz/run.sh FUZZER SEED_CORPUS WORK_FOLDER [SECONDS]
#
# The seeds are read, never written; the inputs the run finds worth keeping go
# to WORK_FOLDER/corpus (so the next run starts from them), and an input that
# crashes, hangs or trips a sanitizer to WORK_FOLDER/findings, which fails the
# run. Reproduce one with: FUZZER WORK_FOLDER/findings/crash-...
set -euo pipefail
fuzzer="$1" seeds="$2" work="$3" seconds="${4:-60}"
mkdir -p "$work/corpus" "$work/findings"
export QT_QPA_PLATFORM=offscreen
export LSAN_OPTIONS="suppressions=$(dirname "$0")/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
exec "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$work/findings/" "$work/corpus" "$seeds"
