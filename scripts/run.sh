#!/usr/bin/env bash
# Installs what is needed, builds, and runs the batch driver on the bundled sample when it exists.
# The program itself waits for the profile's name even in batch mode, so it is not started here.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
BUILD_DIR=build scripts/build.sh -DCMAKE_BUILD_TYPE=Release
if [ -x build/bin/tonalyst-batch ]; then
  QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} build/bin/tonalyst-batch tests/data/sample_chart.txt
else
  echo "Built build/bin/tonalyst; no batch driver yet, so nothing is run unattended."
fi
