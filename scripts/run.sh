#!/usr/bin/env bash
# Installs what is needed, builds the engine and its batch driver, and makes the main job's
# profile: the bundled measurement file tests/data/PSO_Uncoated_ECI2002.txt becomes the CMYK
# printer profile build/PSO_Uncoated_ECI2002.icc, whose path is printed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$(nproc)" --target tonalyst-batch
output="$PWD/build/PSO_Uncoated_ECI2002.icc"
build/bin/tonalyst-batch tests/data/PSO_Uncoated_ECI2002.txt "$output"
echo "$output"
