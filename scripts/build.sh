#!/usr/bin/env bash
# Configures and builds the whole tree. BUILD_DIR (default build) and extra CMake arguments.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build}
cmake -S . -B "$build_dir" -G Ninja "$@"
cmake --build "$build_dir" -j "$(nproc)"
