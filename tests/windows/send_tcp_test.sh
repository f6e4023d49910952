#!/usr/bin/env bash
# crc16calc.exe --send under Wine against the libmodbus slave, a Linux
# program listening on 127.0.0.1: Wine's sockets are the host's, so the
# Windows executable reaches it as it would reach a slave on its network.
# Then a scripted peer (Python) for two faults of an answer over Winsock.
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
server_pid=
# The server (the slave or the scripted peer) is stopped however the test
# ends: success, failure, or a signal; and, should this script be killed
# outright, it stops of itself after 100 s (timeout passes the signal on).
stop_server() {
  if [ -n "$server_pid" ]; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
    server_pid=
  fi
}
trap 'stop_server; rm -rf "$work"' EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# Starts a server: it binds port 0 of 127.0.0.1 and prints the port the
# system gave it, so no port is guessed and none is taken from another
# test. Sets $address.
address=
start_server() {
  timeout 100 "$@" >"$work/port" 2>"$work/server.err" &
  server_pid=$!
  local port=
  for _ in $(seq 200); do
    port=$(head -n 1 "$work/port")
    [ -n "$port" ] && break
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.05
  done
  if ! [[ $port =~ ^[0-9]+$ ]]; then
    echo "FAIL: $1 gave no port: $(cat "$work/server.err")" >&2
    exit 1
  fi
  address=127.0.0.1:$port
}

start_server "$slave" tcp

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
stop_server
run --send "$address" 1 3 5 2
expect "nobody listening" 4 err "connexion refusée"

# The scripted peer: it reads the request (1 3 0 2, transaction 1), does
# what its argument says, then waits for the tool to close.
peer='
import socket, sys
listener = socket.socket()
listener.bind(("127.0.0.1", 0))
listener.listen(1)
print(listener.getsockname()[1], flush=True)
connection, _ = listener.accept()
request = b""
while len(request) < 12:
    got = connection.recv(12 - len(request))
    if not got:
        sys.exit(1)
    request += got
if sys.argv[1] == "cut":
    connection.sendall(bytes.fromhex("00010000000701030400"))
    connection.shutdown(socket.SHUT_WR)
else:
    connection.sendall(bytes.fromhex("00010000ffff0103") + bytes(2000))
while connection.recv(64):
    pass
'

# The peer closes its side in the middle of the answer: the bytes that
# came are shown with the message.
start_server python3 -c "$peer" cut
run --send "$address" 1 3 0 2
expect "closed in the middle" 4 err "la ligne a disparu" "après 10 octets reçus : 00 01 00 00 00 07 01 03 04 00"
stop_server

# A header that announces more than any TCP frame: said once, reading stopped.
start_server python3 -c "$peer" huge
run --send "$address" 1 3 0 2
expect "MBAP length beyond the limit" 1 out "Réponse : 00 01 00 00 FF FF 01"$'\n'"longueur MBAP 65535 au-delà de la limite"
[[ $out != *ignor* && $out != *"plus longue"* ]] || fail "MBAP length beyond the limit: more than one message:"$'\n'"$out"
stop_server

exit "$failed"
