#!/bin/sh
# Runs the preview window test of the window test program on a real X server
# (Xvfb, Qt's xcb platform). Exit code 77 tells CTest the test was skipped:
# no Xvfb on this machine, or the test skipped itself (no shared media).
# Usage: preview_under_xvfb.sh TEST_GUI_PROGRAM
program="$1"
if ! command -v xvfb-run >/dev/null 2>&1; then
    echo "xvfb-run is not installed"
    exit 77
fi
output=$(xvfb-run -a -s "-screen 0 1920x1200x24" env QT_QPA_PLATFORM=xcb SDL_AUDIODRIVER=dummy \
    "$program" --gtest_filter='GuiTest.PreviewPlaysUnderX' 2>&1)
status=$?
echo "$output"
[ "$status" -ne 0 ] && exit "$status"
if echo "$output" | grep -q '\[  SKIPPED \]'; then exit 77; fi
exit 0
