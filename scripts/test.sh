#!/usr/bin/env bash
# Installs what is missing, starts a throwaway PostgreSQL cluster, builds everything with warnings as
# errors and runs the whole test suite headless twice: a plain build, then one under AddressSanitizer
# and UndefinedBehaviorSanitizer.
# The plain build is made with Debian's own flags, so that, last, the Debian packages are made of the
# very programs the tests ran on and tried on a freshly made Debian root (scripts/test-packages.sh).
# The benchmarks are built once, in the plain build (so they keep compiling), but not run: timings are no test.
#
# Most tests wait (on timers, X servers, sockets, the PostgreSQL cluster) far more than they compute,
# and a build computes without waiting: so the sanitizer build's tests run while the plain build
# compiles, and the plain build's tests while the packages are tried. Each step's output is shown
# whole once it is over.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh" || exit 1
export QT_QPA_PLATFORM=offscreen
# Compiler cache hits across clones in other folders (CI builds a fresh clone each time).
export CCACHE_BASEDIR="$root"

status=0
logs="$(mktemp -d)"
# A throwaway PostgreSQL cluster: every test that touches the database runs on it as well
# (the tests named *_pg). Stopped and removed however the script ends.
pgdir="$(mktemp -d)"
chmod 755 "$pgdir"
trap '"$root/scripts/pgcluster.sh" stop "$pgdir/cluster"; rm -rf "$pgdir" "$logs"' EXIT
if BRIMVALE_TEST_POSTGRES="$(BRIMVALE_PG_FSYNC=off "$root/scripts/pgcluster.sh" start "$pgdir/cluster")"; then
  export BRIMVALE_TEST_POSTGRES
else
  echo "The PostgreSQL test cluster did not start: the *_pg tests are skipped" >&2
  status=1
fi

# build FOLDER [NICENESS] -- CMAKE_ARGS...: configures and builds.
build() {
  local build="$1" niceness="$2"; shift 3
  cmake -S "$root" -B "$build" -G Ninja -DBRIMVALE_WERROR=ON "$@" >/dev/null &&
    nice -n "$niceness" cmake --build "$build" -j2
}

# Starts the tests of a build in the background, their output to a log, and sets tests_pid;
# `finish` waits for them and shows the log.
start_tests() {
  ctest --test-dir "$1" --output-on-failure -j4 >"$logs/$2" 2>&1 &
  tests_pid=$!
}
finish() {
  local pid="$1" name="$2" title="$3" rc=0
  wait "$pid" || rc=1
  echo "== $title"
  cat "$logs/$name"
  return $rc
}

# Both test builds keep line tables only as debugging information: enough for every sanitizer report
# and backtrace to name its file and line, at two thirds of the compile time of full information.
# The sanitizer build comes first: its tests are the longer, and run while the plain build compiles.
echo "== Build under AddressSanitizer and UndefinedBehaviorSanitizer"
asan_tests=""
if build "$root/build/asan" 0 -- -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DBRIMVALE_SANITIZE=ON \
    -DBRIMVALE_BUILD_BENCH=OFF; then
  start_tests "$root/build/asan" asan.log
  asan_tests=$tests_pid
else
  status=1
fi

# Behind the sanitizer build's tests, which wait on timers and must be served when they wake.
. "$root/scripts/debian-flags.sh"
echo "== Plain build (RelWithDebInfo, Debian's flags)"
built_plain=0
if build "$root/build/test" 10 -- -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
    -DBRIMVALE_BUILD_BENCH=ON "${debian_flags[@]}"; then
  built_plain=1
else
  status=1
fi
if [ -n "$asan_tests" ]; then
  finish "$asan_tests" asan.log "Tests under AddressSanitizer and UndefinedBehaviorSanitizer" || status=1
fi

if [ "$built_plain" = 1 ]; then
  start_tests "$root/build/test" plain.log
  plain_tests=$tests_pid
  echo "== The Debian packages, installed and purged on a clean system"
  started=$SECONDS
  "$root/scripts/test-packages.sh" "$root/build/test" || status=1
  echo "(the packages' test took $((SECONDS - started)) s)"
  finish "$plain_tests" plain.log "Tests (RelWithDebInfo, Debian's flags)" || status=1
fi
exit $status
