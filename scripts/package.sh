#!/usr/bin/env bash
# Builds the Debian package from a release build of its own:
#   scripts/package.sh        -> build-package/package/sorvane_<version>_<arch>.deb
# Installs what is missing first, as ./run.sh does.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh build-package -DSORVANE_BUILD_TESTS=OFF
(cd build-package && cpack -G DEB >/dev/null)
ls build-package/package/*.deb
