#!/usr/bin/env bash
# Builds the Debian package of TAINOR from a release build: build/package/tainor_<version>_<arch>.deb.
# Install it with: sudo apt-get install ./build/package/tainor_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh package
cmake --preset programs >/dev/null
cmake --build --preset programs -j "$(nproc)"
mkdir -p build/package
rm -f build/programs/tainor_*.deb build/package/tainor_*.deb
(cd build/programs && cpack -G DEB)
mv build/programs/tainor_*.deb build/package/
deb=$(ls build/package/tainor_*.deb)
echo "Package: $deb"
dpkg-deb --field "$deb" Depends Recommends
