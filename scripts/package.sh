#!/usr/bin/env bash
# Builds the Debian packages (a release build of their own, with Debian's hardening flags) into
# build/package/debs and checks them: the desktop entry, the AppStream metadata and lintian, which
# may warn but must report no error. Prints the paths of the packages.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/package"
out="$build/debs"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
# Debian's flags name the folder they are built in.
cd "$root"

export DEB_BUILD_MAINT_OPTIONS=hardening=+all
# Given on every configure: CMake reads CXXFLAGS and LDFLAGS only on the first one.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRIMVALE_BUILD_TESTS=OFF \
  -DBRIMVALE_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build "$build" -j2 >&2

desktop-file-validate "$root/src/apps/counter/brimvale.desktop" >&2
appstreamcli validate --no-net "$root/packaging/org.brimvale.Brimvale.metainfo.xml" >&2

rm -rf "$out"
mkdir -p "$out"
(cd "$build" && cpack -G DEB -B "$out" >&2)
rm -rf "$out/_CPack_Packages"
debs=("$out"/*.deb)
# Tags at the level of an error fail; the warnings are listed for whoever builds.
lintian --fail-on error "${debs[@]}" >&2
printf '%s\n' "${debs[@]}"
