#!/usr/bin/env bash
# Builds the Debian package: installs what is missing, makes a release build with Debian's own
# hardening flags (position-independent executable, stack protector, _FORTIFY_SOURCE, full RELRO
# and immediate binding), installs it under /usr and packs it with CPack. The same commit gives
# the same .deb, byte for byte (scripts/reproducible.sh); build-package/SHA256SUMS holds its
# checksum. Everything but the last line goes to standard error; the last line of output names the
# .deb: deb=PATH.
#   scripts/package.sh
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh package >&2
source scripts/reproducible.sh

export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cppflags=$(dpkg-buildflags --get CPPFLAGS)
cflags="$cppflags $(dpkg-buildflags --get CFLAGS)"
cxxflags="$cppflags $(dpkg-buildflags --get CXXFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)

rm -rf build-package/_CPack_Packages build-package/*.deb build-package/SHA256SUMS
cmake --preset package -DCMAKE_C_FLAGS="$cflags" -DCMAKE_CXX_FLAGS="$cxxflags" \
    -DCMAKE_EXE_LINKER_FLAGS="$ldflags" -DCMAKE_SHARED_LINKER_FLAGS="$ldflags" \
    -DCMAKE_POSITION_INDEPENDENT_CODE=ON >&2
cmake --build --preset package >&2
(cd build-package && cpack -G DEB) >&2

print_artefacts "deb=$(ls build-package/kestravo-example_*.deb)"
