#!/usr/bin/env bash
# Installs what is needed, builds and runs every test through CTest; then the same suite once
# more under AddressSanitizer and UndefinedBehaviorSanitizer unless SKIP_SANITIZE=1. Both passes
# build what their tests need (no benchmarks: scripts/build.sh builds those) and compile through
# ccache when it is installed. Both passes run each test program in a few processes
# rather than one per test case (see tonalyst_add_gtests).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
BUILD_DIR=build scripts/build.sh -DCMAKE_BUILD_TYPE=Release -DTONALYST_BUILD_BENCH=OFF
# The window screenshot test draws on a virtual X display, ended when this script ends.
display_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null || true; rm -f "$display_file"' EXIT
for _ in $(seq 50); do [ -s "$display_file" ] && break; sleep 0.1; done
if [ -s "$display_file" ]; then export DISPLAY=":$(cat "$display_file")"; else unset DISPLAY; fi
(cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)")
if [ "${SKIP_SANITIZE:-0}" != "1" ]; then
  BUILD_DIR=build-asan scripts/build.sh -DCMAKE_BUILD_TYPE=Sanitize -DTONALYST_SANITIZE=ON -DTONALYST_BUILD_BENCH=OFF
  (cd build-asan && QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=1 \
     UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j "$(nproc)")
fi
