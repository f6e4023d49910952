#!/usr/bin/env bash
# crc16calc.exe --send under Wine against the libmodbus slave, a Linux
# program listening on 127.0.0.1: Wine's sockets are the host's, so the
# Windows executable reaches it as it would reach a slave on its network.
# Usage: send_tcp_test.sh WINE CRC16CALC_EXE MODBUS_SLAVE
# MODBUS_SLAVE is "-" when the build found no libmodbus: the test is then
# skipped (status 77, the test's SKIP_RETURN_CODE).
set -euo pipefail
wine=$1
exe=$2
slave=$3

if [ "$slave" = - ] || [ ! -x "$slave" ]; then
  echo "SKIP: no libmodbus slave to talk to (install libmodbus-dev and configure again)"
  exit 77
fi

work=$(mktemp -d)
slave_pid=
# The slave is stopped however the test ends: success, failure, or a
# signal; and, should this script be killed outright, it stops of itself
# after 100 s (timeout passes the signal on to it).
stop_slave() {
  if [ -n "$slave_pid" ]; then
    kill "$slave_pid" 2>/dev/null || true
    wait "$slave_pid" 2>/dev/null || true
    slave_pid=
  fi
}
trap 'stop_slave; rm -rf "$work"' EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# It binds port 0 of 127.0.0.1 and prints the port the system gave it, so
# no port is guessed and none is taken from another test.
timeout 100 "$slave" tcp >"$work/port" 2>"$work/slave.err" &
slave_pid=$!
port=
for _ in $(seq 200); do
  port=$(head -n 1 "$work/port")
  [ -n "$port" ] && break
  kill -0 "$slave_pid" 2>/dev/null || break
  sleep 0.05
done
if ! [[ $port =~ ^[0-9]+$ ]]; then
  echo "FAIL: the slave gave no port: $(cat "$work/slave.err")" >&2
  exit 1
fi
address=127.0.0.1:$port

failed=0
fail() {
  echo "FAIL: $*" >&2
  failed=1
}

# Runs the executable with the given arguments: status in $status, its
# standard output and error in $out and $err (UTF-8, CR LF line ends).
status=0
out=
err=
run() {
  status=0
  "$wine" "$exe" "$@" >"$work/out" 2>"$work/err" </dev/null || status=$?
  out=$(tr -d '\r' <"$work/out")
  err=$(tr -d '\r' <"$work/err")
}

# $1 a case's name, $2 the status expected, $3 "out" or "err", then the
# texts that stream must hold.
expect() {
  local name=$1 wanted=$2 stream=$3 text
  shift 3
  local shown=$out
  [ "$stream" = err ] && shown=$err
  [ "$status" -eq "$wanted" ] || fail "$name: status $status, expected $wanted"$'\n'"$out"$'\n'"$err"
  for text in "$@"; do
    [[ $shown == *"$text"* ]] || fail "$name: «$text» not in its standard $stream:"$'\n'"$shown"
  done
}

# Holding registers 5 and 6 hold 1005 and 1006; the answer carries the
# request's transaction.
run --send "$address" --tcp --transaction 7 1 3 5 2
expect "read of holding registers" 0 out \
  "Requête : 00 07 00 00 00 06 01 03 00 05 00 02" \
  "Réponse : 00 07 00 00 00 07 01 03 04 03 ED 03 EE" \
  "transaction 7 correcte" "mot 1 : 1005" "mot 2 : 1006"

# Register 99 and the next lie past the slave's table: exception 2.
run --send "$address" 1 3 99 2
expect "exception answer" 5 out "Réponse : 00 01 00 00 00 03 01 83 02" "transaction 1 correcte"

# Once the slave has gone, nothing listens on its port.
stop_slave
run --send "$address" 1 3 5 2
expect "nobody listening" 4 err "connexion refusée"

exit "$failed"
