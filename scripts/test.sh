#!/usr/bin/env bash
# Installs what is needed, builds and runs every test through CTest; then the same suite once
# more under AddressSanitizer and UndefinedBehaviorSanitizer unless SKIP_SANITIZE=1. The
# sanitizer pass builds what its tests need (no benchmarks) at light optimisation. Both compile
# through ccache when it is installed.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
BUILD_DIR=build scripts/build.sh -DCMAKE_BUILD_TYPE=Release
(cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)")
if [ "${SKIP_SANITIZE:-0}" != "1" ]; then
  BUILD_DIR=build-asan scripts/build.sh -DCMAKE_BUILD_TYPE=Sanitize -DTONALYST_SANITIZE=ON -DTONALYST_BUILD_BENCH=OFF
  (cd build-asan && QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=1 \
     UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j "$(nproc)")
fi
