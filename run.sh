#!/usr/bin/env bash
# Installs what is missing, builds, and starts the desktop program with the
# given arguments (without a display it says so and points to sorvane-cli).
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
scripts/build.sh build >/dev/null
exec build/bin/sorvane "$@"
