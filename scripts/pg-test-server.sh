#!/bin/sh
# A throw-away PostgreSQL server for the tests and benchmarks: initdb and
# pg_ctl on a temporary folder, run as an unprivileged user, listening on a
# socket in that folder and on 127.0.0.1 at a free port.
#
#   eval "$(scripts/pg-test-server.sh start)"   # exports MOVIRA_PG_TEST, MOVIRA_PG_DIR
#   scripts/pg-test-server.sh stop  [DIR]        # stops and removes it
#   scripts/pg-test-server.sh pause [DIR]        # pg_ctl stop, data kept
#   scripts/pg-test-server.sh resume [DIR]       # pg_ctl start again
#
# start prints the shell lines to export; everything else goes to stderr.
set -eu

bindir=""
for d in /usr/lib/postgresql/*/bin; do
    [ -x "$d/pg_ctl" ] && bindir="$d"
done
[ -n "$bindir" ] || { echo "pg-test-server: PostgreSQL is not installed (package postgresql)" >&2; exit 1; }

# initdb refuses root: the server runs as the postgres system user (created by
# the package) or as nobody.
as_user() {
    if [ "$(id -u)" -ne 0 ]; then
        "$@"
    elif id postgres >/dev/null 2>&1; then
        runuser -u postgres -- "$@"
    else
        runuser -u nobody -- "$@"
    fi
}

free_port() {
    python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'
}

dir="${2:-${MOVIRA_PG_DIR:-}}"
case "${1:-}" in
start)
    dir=$(mktemp -d /tmp/movira-pg.XXXXXX)
    chmod 755 "$dir"
    [ "$(id -u)" -eq 0 ] && { id postgres >/dev/null 2>&1 && chown postgres "$dir" || chown nobody "$dir"; }
    port=$(free_port)
    as_user "$bindir/initdb" -D "$dir/data" -U movira --auth=trust -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 ||
        { cat "$dir/initdb.log" >&2; exit 1; }
    {
        echo "listen_addresses = '127.0.0.1'"
        echo "port = $port"
        echo "unix_socket_directories = '$dir'"
        echo "max_connections = 60"
        echo "fsync = on"
    } >>"$dir/data/postgresql.conf"
    # A role that must give a password, for the tests of a wrong one.
    hba="$dir/data/pg_hba.conf"
    { echo "host all movira_pw 127.0.0.1/32 scram-sha-256"; cat "$hba"; } >"$hba.new"
    mv "$hba.new" "$hba"
    [ "$(id -u)" -eq 0 ] && chown "$(stat -c %U "$dir/data")" "$hba"
    echo "$port" >"$dir/port"
    as_user "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w start >&2
    as_user "$bindir/createdb" -h "$dir" -p "$port" -U movira movira_test >&2
    as_user "$bindir/psql" -q -h "$dir" -p "$port" -U movira -d movira_test \
        -c "CREATE ROLE movira_pw LOGIN PASSWORD 'secreta'" \
        -c "GRANT CREATE ON DATABASE movira_test TO movira_pw" >&2
    echo "export MOVIRA_PG_DIR='$dir'"
    echo "export MOVIRA_PG_TEST='postgresql://movira@127.0.0.1:$port/movira_test'"
    ;;
stop)
    [ -n "$dir" ] && [ -d "$dir/data" ] || exit 0
    as_user "$bindir/pg_ctl" -D "$dir/data" -m immediate -w stop >&2 || true
    rm -rf "$dir"
    ;;
pause)
    as_user "$bindir/pg_ctl" -D "$dir/data" -m fast -w stop >&2
    ;;
resume)
    as_user "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w start >&2
    ;;
*)
    echo "usage: pg-test-server.sh start | stop [DIR] | pause [DIR] | resume [DIR]" >&2
    exit 2
    ;;
esac
