#!/bin/sh
# A throw-away MQTT broker for the tests and benchmarks: mosquitto with a
# generated configuration in a temporary folder, listening on 127.0.0.1 only
# at a free port (anyone may connect) and at a second one that wants a user
# name and password (user movira, password secreta), for the tests of a
# refused password.
#
#   eval "$(scripts/mqtt-test-server.sh start)"  # exports MOVIRA_MQTT_PORT,
#                                                # MOVIRA_MQTT_AUTH_PORT, MOVIRA_MQTT_DIR
#   scripts/mqtt-test-server.sh stop [DIR]       # stops it and removes the folder
#
# start prints the shell lines to export; everything else goes to stderr.
set -eu

broker=""
for b in "$(command -v mosquitto 2>/dev/null || true)" /usr/sbin/mosquitto; do
    [ -n "$b" ] && [ -x "$b" ] && { broker="$b"; break; }
done
[ -n "$broker" ] || { echo "mqtt-test-server: mosquitto is not installed (package mosquitto)" >&2; exit 1; }

free_port() {
    python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'
}

dir="${2:-${MOVIRA_MQTT_DIR:-}}"
case "${1:-}" in
start)
    dir=$(mktemp -d /tmp/movira-mqtt.XXXXXX)
    port=$(free_port)
    auth_port=$(free_port)
    # The password file: user movira, password secreta.
    : >"$dir/passwd"
    chmod 600 "$dir/passwd"
    mosquitto_passwd -b "$dir/passwd" movira secreta >&2
    {
        echo "per_listener_settings true"
        echo "listener $port 127.0.0.1"
        echo "allow_anonymous true"
        echo "listener $auth_port 127.0.0.1"
        echo "allow_anonymous false"
        echo "password_file $dir/passwd"
        echo "persistence false"
        echo "log_dest file $dir/broker.log"
        echo "pid_file $dir/broker.pid"
    } >"$dir/mosquitto.conf"
    # As root mosquitto would switch to its own user, which cannot read the folder.
    [ "$(id -u)" -eq 0 ] && { echo "user root" >>"$dir/mosquitto.conf"; }
    "$broker" -c "$dir/mosquitto.conf" -d
    # Ready once it answers on both listeners.
    i=0
    until python3 -c "import socket,sys; [socket.create_connection(('127.0.0.1',p),1).close() for p in ($port,$auth_port)]" 2>/dev/null; do
        i=$((i + 1))
        [ $i -lt 50 ] || { cat "$dir/broker.log" >&2; echo "mqtt-test-server: mosquitto did not start" >&2; exit 1; }
        sleep 0.1
    done
    echo "export MOVIRA_MQTT_DIR='$dir'"
    echo "export MOVIRA_MQTT_PORT=$port"
    echo "export MOVIRA_MQTT_AUTH_PORT=$auth_port"
    ;;
stop)
    [ -n "$dir" ] && [ -d "$dir" ] || exit 0
    if [ -f "$dir/broker.pid" ]; then
        kill "$(cat "$dir/broker.pid")" 2>/dev/null || true
    fi
    rm -rf "$dir"
    ;;
*)
    echo "usage: mqtt-test-server.sh start | stop [DIR]" >&2
    exit 2
    ;;
esac
