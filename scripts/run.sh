#!/usr/bin/env bash
# Installs what is needed, builds, and runs the program on the bundled sample.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
BUILD_DIR=build scripts/build.sh -DCMAKE_BUILD_TYPE=Release
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} build/bin/tonalyst tests/data/sample_chart.txt
