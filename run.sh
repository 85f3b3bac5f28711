#!/usr/bin/env bash
# Installs what the build needs, builds the standalone program and starts it.
set -euo pipefail
cd "$(dirname "$0")"
.ci/deps
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$(nproc)" --target Dorrik_Standalone
exec build/app/Dorrik_artefacts/Release/Standalone/Dorrik "$@"
