#!/usr/bin/env bash
# Installs what is missing, builds build/bin/sekuvo and runs it.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh" "$top/build"
exec "$top/build/bin/sekuvo" "$@"
