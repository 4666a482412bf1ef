#!/usr/bin/env bash
# Installs what is missing, starts a throwaway PostgreSQL cluster, builds everything with warnings as
# errors and runs the whole test suite headless twice: a plain build, then one under AddressSanitizer
# and UndefinedBehaviorSanitizer.
# The plain build is made with Debian's own flags, so that, last, the Debian packages are made of the
# very programs the tests ran on and tried on a freshly made Debian root (scripts/test-packages.sh).
# The benchmarks are built once, in the plain build (so they keep compiling), but not run: timings are no test.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh" || exit 1
export QT_QPA_PLATFORM=offscreen
# Compiler cache hits across clones in other folders (CI builds a fresh clone each time).
export CCACHE_BASEDIR="$root"

status=0
# A throwaway PostgreSQL cluster: every test that touches the database runs on it as well
# (the tests named *_pg). Stopped and removed however the script ends.
pgdir="$(mktemp -d)"
chmod 755 "$pgdir"
trap '"$root/scripts/pgcluster.sh" stop "$pgdir/cluster"; rm -rf "$pgdir"' EXIT
if BRIMVALE_TEST_POSTGRES="$(BRIMVALE_PG_FSYNC=off "$root/scripts/pgcluster.sh" start "$pgdir/cluster")"; then
  export BRIMVALE_TEST_POSTGRES
else
  echo "The PostgreSQL test cluster did not start: the *_pg tests are skipped" >&2
  status=1
fi

run_suite() {
  local build="$1"; shift
  cmake -S "$root" -B "$build" -G Ninja -DBRIMVALE_WERROR=ON "$@" >/dev/null || return 1
  cmake --build "$build" -j2 || return 1
  # Most tests wait (on timers, X servers, sockets, the PostgreSQL cluster) far more than they
  # compute: four at a time keep two cores busy.
  ctest --test-dir "$build" --output-on-failure -j4
}

. "$root/scripts/debian-flags.sh"
echo "== Tests (RelWithDebInfo, Debian's flags)"
run_suite "$root/build/test" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRIMVALE_BUILD_BENCH=ON "${debian_flags[@]}" || status=1
echo "== Tests under AddressSanitizer and UndefinedBehaviorSanitizer"
run_suite "$root/build/asan" -DCMAKE_BUILD_TYPE=Debug -DBRIMVALE_SANITIZE=ON -DBRIMVALE_BUILD_BENCH=OFF || status=1
echo "== The Debian packages, installed and purged on a clean system"
started=$SECONDS
"$root/scripts/test-packages.sh" "$root/build/test" || status=1
echo "(the packages' test took $((SECONDS - started)) s)"
exit $status
