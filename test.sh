#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test twice: a normal build
# and a build with AddressSanitizer + UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp

echo "== normal build"
scripts/build.sh build -DSORVANE_WERROR=ON
(cd build && ctest --output-on-failure --timeout 300)

echo "== sanitizer build (ASan + UBSan)"
scripts/build.sh build-sanitize -DSORVANE_SANITIZE=ON -DSORVANE_WERROR=ON
(cd build-sanitize && ctest --output-on-failure --timeout 600)
