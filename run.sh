#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program with the given arguments.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
scripts/build.sh build >/dev/null
if [ -x build/bin/sorvane ]; then
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "sorvane: no display found; for a run without a window use build/bin/sorvane-cli $*" >&2
    exit 1
  fi
  exec build/bin/sorvane "$@"
fi
exec build/bin/sorvane-cli "$@"
