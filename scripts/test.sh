#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors and runs the whole test suite.
#   scripts/test.sh [build-dir] [extra cmake arguments...]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$top/build"}
shift || true
"$top/scripts/setup.sh" "$build" -DSEKUVO_WERROR=ON "$@"
# The windows are tested on Qt's offscreen platform; the program itself runs headless.
QT_QPA_PLATFORM=offscreen ctest --test-dir "$build" --output-on-failure -j "$(nproc 2>/dev/null || echo 2)"
