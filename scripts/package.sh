#!/usr/bin/env bash
# Builds the Debian packages into build/package/debs and checks them: the desktop entry, the AppStream
# metadata and lintian, which may warn but must report no error. Prints the paths of the packages.
#   package.sh          a release build of their own, with Debian's hardening flags
#   package.sh BUILD    the programs of a build folder made with those flags (scripts/debian-flags.sh),
#                       such as the test script's, whose tests have just run on these very binaries;
#                       the packages' files are stripped either way
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$root/build/package/debs"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
# Debian's flags name the folder they are built in.
cd "$root"

if [ $# -gt 0 ]; then
  build="$(cd "$1" && pwd)"
  grep -q -- '-D_FORTIFY_SOURCE' "$build/CMakeCache.txt" ||
    { echo "$build was not configured with Debian's flags (scripts/debian-flags.sh)" >&2; exit 1; }
else
  build="$root/build/package"
  . "$root/scripts/debian-flags.sh"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRIMVALE_BUILD_TESTS=OFF \
    -DBRIMVALE_BUILD_BENCH=OFF "${debian_flags[@]}" >/dev/null
fi
# Up to date already when the folder was built: then only the install files are checked.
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
