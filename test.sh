#!/usr/bin/env bash
# Installs what the build needs, builds everything and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")"
.ci/deps
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$(nproc)"
# The editor tests draw into windows and images: give them a display of their own.
xvfb-run -a ctest --test-dir build --output-on-failure -j"$(nproc)"
