#!/usr/bin/env bash
# A throwaway PostgreSQL cluster for the tests, in a folder of its own.
#   pgcluster.sh start DIR   makes and starts the cluster in DIR (created, must be empty or absent)
#                            and prints the libpq URI of its maintenance database
#   pgcluster.sh stop DIR    stops it and removes DIR
#   pgcluster.sh restart DIR stops it (fast: sessions are ended) and starts it again as it was
#   pgcluster.sh down DIR    stops it (fast) and keeps it, for `up`
#   pgcluster.sh up DIR      starts a cluster that `down` stopped, as it was
# The server listens on a Unix socket inside DIR only (no TCP), trusts local connections and
# runs as the postgres user when started by root (the server refuses to run as root).
# It skips flushing to disk (fsync and full-page writes off, given on the server's command line,
# where they override ALTER SYSTEM): a test's data need not outlive a crash. For a benchmark of
# durable commits, as a shop's server makes them, start it with BRIMVALE_PG_FSYNC=on; a restart
# keeps what start chose.
set -euo pipefail

command="${1:-}"
dir="${2:-}"
if [ -z "$command" ] || [ -z "$dir" ]; then
  echo "usage: $0 start|stop|restart|down|up DIR" >&2
  exit 2
fi

bin=""
for candidate in /usr/lib/postgresql/*/bin; do
  [ -x "$candidate/pg_ctl" ] && bin="$candidate"
done
if [ -z "$bin" ]; then
  echo "PostgreSQL server programs not found under /usr/lib/postgresql (package postgresql)" >&2
  exit 1
fi

as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

# The socket's name carries the port; with no TCP listener nothing else on the machine can
# hold it, but a port away from the default keeps a look at `ls DIR` unambiguous.
port=54329

case "$command" in
start)
  case "${BRIMVALE_PG_FSYNC:-off}" in
  on) flushing="" ;;
  off) flushing="-c fsync=off -c full_page_writes=off" ;;
  *)
    echo "BRIMVALE_PG_FSYNC must be on or off" >&2
    exit 2
    ;;
  esac
  mkdir -p "$dir"
  dir="$(cd "$dir" && pwd)"
  [ "$(id -u)" -eq 0 ] && chown postgres: "$dir"
  as_owner "$bin/initdb" -D "$dir/data" -U postgres --auth=trust -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 || {
    cat "$dir/initdb.log" >&2
    exit 1
  }
  # Kept for `up`: pg_ctl start, unlike restart, does not take the options of the last run.
  echo "-c listen_addresses='' -c unix_socket_directories='$dir' -p $port $flushing -c max_connections=200" \
    >"$dir/server.options"
  as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 -o "$(cat "$dir/server.options")" \
    start >/dev/null || {
    cat "$dir/server.log" >&2
    exit 1
  }
  echo "postgresql:///postgres?host=${dir//\//%2F}&port=$port&user=postgres"
  ;;
restart)
  as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -m fast -w -t 60 restart >/dev/null || {
    cat "$dir/server.log" >&2
    exit 1
  }
  ;;
down)
  as_owner "$bin/pg_ctl" -D "$dir/data" -m fast -w -t 60 stop >/dev/null
  ;;
up)
  as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 -o "$(cat "$dir/server.options")" \
    start >/dev/null || {
    cat "$dir/server.log" >&2
    exit 1
  }
  ;;
stop)
  if [ -d "$dir/data" ]; then
    as_owner "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  rm -rf "$dir"
  ;;
*)
  echo "usage: $0 start|stop|restart|down|up DIR" >&2
  exit 2
  ;;
esac
