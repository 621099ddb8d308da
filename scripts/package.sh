#!/usr/bin/env bash
# Builds the Debian package of TAINOR from a release build: build/package/tainor_<version>_<arch>.deb.
# Install it with: sudo apt-get install ./build/package/tainor_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset package >/dev/null
cmake --build --preset package -j "$(nproc)"
rm -f build/package/tainor_*.deb
(cd build/package && cpack -G DEB)
deb=$(ls build/package/tainor_*.deb)
echo "Package: $deb"
dpkg-deb --field "$deb" Depends Recommends
