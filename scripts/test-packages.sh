#!/usr/bin/env bash
# Tries the Debian packages on a clean system: builds them (scripts/package.sh, given this script's
# argument: a build folder to package instead of a release build of their own), unpacks a minimal
# root of this machine's Debian release made by mmdebstrap from this machine's apt sources (kept in
# ~/.cache/brimvale for the rest of the day), installs them there with apt-get and their
# dependencies only, runs the programs and purges them again; nothing may be left behind outside
# the user's home. Never installs anything on this machine. Needs root (through sudo otherwise).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
mapfile -t debs < <("$root/scripts/package.sh" "$@")
[ ${#debs[@]} -gt 0 ] || { echo "No package was built" >&2; exit 1; }
version="$(dpkg-deb -f "${debs[0]}" Version)"

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
. /etc/os-release
cache="${XDG_CACHE_HOME:-$HOME/.cache}/brimvale"
tarball="$cache/debian-$VERSION_CODENAME-$(date +%Y%m%d).tar"
mkdir -p "$cache/archives"
if [ ! -f "$tarball" ]; then
  rm -f "$cache/debian-$VERSION_CODENAME-"*.tar
  sources=()
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] && grep -qv '^\s*\(#\|$\)' "$file" && sources+=("$file")
  done
  # The package lists stay in the root: the day's runs install without fetching them again.
  "${sudo[@]}" mmdebstrap --quiet --variant=apt --format=tar --skip=cleanup/apt/lists \
    "$VERSION_CODENAME" "$tarball.part" "${sources[@]}"
  mv "$tarball.part" "$tarball"
fi

chroot_dir="$(mktemp -d /tmp/brimvale-clean.XXXXXX)"
cleanup() {
  "${sudo[@]}" umount "$chroot_dir/proc" 2>/dev/null || true
  "${sudo[@]}" rm -rf --one-file-system "$chroot_dir"
}
trap cleanup EXIT
"${sudo[@]}" tar -C "$chroot_dir" -xf "$tarball"
"${sudo[@]}" mount -t proc proc "$chroot_dir/proc"
"${sudo[@]}" cp /etc/resolv.conf "$chroot_dir/etc/resolv.conf"
"${sudo[@]}" mkdir "$chroot_dir/tmp/debs"
"${sudo[@]}" cp "${debs[@]}" "$chroot_dir/tmp/debs/"
# Downloaded dependencies are kept between runs, so that only the first one fetches them.
"${sudo[@]}" cp -p "$cache/archives/"*.deb "$chroot_dir/var/cache/apt/archives/" 2>/dev/null || true
"${sudo[@]}" tee "$chroot_dir/tmp/inside.sh" > /dev/null <<'EOF'
set -eu
export DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8 HOME=/root
version="$1"
# Every file of the system but the places apt, dpkg and the logs keep their own state.
files() {
  find / -xdev \( -path /tmp -o -path /var/cache -o -path /var/lib/apt -o -path /var/lib/dpkg \
    -o -path /var/log \) -prune -o -print | sort
}
files > /tmp/before
apt-get install -y -q --no-install-recommends /tmp/debs/*.deb > /tmp/install.log \
  || { cat /tmp/install.log; exit 1; }
cp /var/cache/apt/archives/*.deb /tmp/archives/ 2>/dev/null || true

shown="$(brimvale --version)"
[ "$shown" = "brimvale $version" ] || { echo "brimvale --version said: $shown"; exit 1; }
echo "ok: brimvale --version: $shown"
brimvale --create-database /tmp/new.db
[ -s /tmp/new.db ] || { echo "--create-database wrote nothing"; exit 1; }
echo "ok: brimvale --create-database"

# The counter's board is up once the day's first copy of its new database is written.
QT_QPA_PLATFORM=offscreen brimvale > /tmp/counter.log 2>&1 &
counter=$!
copies=/root/.local/share/brimvale/backups
for _ in $(seq 600); do
  ls "$copies"/Brimvale-2*.db > /dev/null 2>&1 && break
  kill -0 "$counter" 2> /dev/null || break
  sleep 0.1
done
if ! kill -0 "$counter" 2> /dev/null || ! ls "$copies"/Brimvale-2*.db > /dev/null 2>&1; then
  echo "The counter did not come up on its default database:"; cat /tmp/counter.log; exit 1
fi
kill "$counter"; wait "$counter" || true
echo "ok: the counter started on ~/.local/share/brimvale/Brimvale.db"

if dpkg -s brimvale-station > /dev/null 2>&1; then
  brimvale-station --help > /dev/null
  echo "ok: brimvale-station --help"
  apt-get purge -y -q brimvale-station > /dev/null
fi
apt-get purge -y -q brimvale > /dev/null
apt-get autoremove --purge -y -q > /dev/null
# dpkg's own records are left out of the file lists below; a purged package has none left.
for package in brimvale brimvale-station; do
  if dpkg-query -W "$package" > /dev/null 2>&1; then
    echo "dpkg still knows $package:"; dpkg -l "$package"; exit 1
  fi
done
files > /tmp/after
# The station's package makes a system account of its own and keeps it (its files may outlive the
# package): the account files change, and their tools leave backups of them (passwd- and the like)
# and adduser its lock.
left="$(comm -13 /tmp/before /tmp/after | grep -v -e '^/root/' -e '^/run/adduser$' -e '^/etc/\(passwd\|group\|shadow\|gshadow\|subuid\|subgid\)-$' || true)"
if [ -n "$left" ]; then
  echo "Left behind after the purge:"; echo "$left"; exit 1
fi
echo "ok: purged, nothing left outside the user's home"
EOF
"${sudo[@]}" mkdir "$chroot_dir/tmp/archives"
"${sudo[@]}" chroot "$chroot_dir" sh /tmp/inside.sh "$version"
"${sudo[@]}" cp -p "$chroot_dir/tmp/archives/"*.deb "$cache/archives/" 2>/dev/null || true
