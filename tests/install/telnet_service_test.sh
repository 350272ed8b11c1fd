#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The questionnaire as a telnet service of its own, dialled with a real
# telnet client: zarvo-serve's socat loop as the README gives it, and the
# systemd units' command line under systemd-socket-activate. For a caller the
# door refuses, one who answers and one who hangs up, again and again, the
# connection ends as soon as the door does (the client ends by itself) and
# the next caller is served.
# telnet_service_test.sh ZARVO_SERVE SERVICE_UNIT SOCKET_UNIT README BIN_DIR
set -euo pipefail
serve=$1 service=$2 socketunit=$3 readme=$4 bindir=$5
calls=${ZARVO_SERVICE_CALLS:-20}
scratch=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill -- -"$pid" 2>/dev/null || kill "$pid" 2>/dev/null || true; done
  rm -rf "$scratch"
}
trap cleanup EXIT
status=0
# A caller that has gone takes no keys; that is a finding, not the end.
trap "" PIPE
fail() { echo "FAIL: $*"; status=1; }
export PATH="$bindir:$(dirname "$serve"):$PATH"

# waitfor TENTHS COMMAND...: polls until the command succeeds.
waitfor() {
  local tenths=$1
  shift
  for ((i = 0; i < tenths; i++)); do "$@" && return 0; sleep 0.1; done
  return 1
}

freeport() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# home DIR: the shared script, and a register that holds today's caller
# from the loopback address for the refused calls.
home() {
  mkdir -p "$1"
  printf ' Your name?\r\n!\r\n' >"$1/ZARVO.QUE"
}

# dial PORT KIND N LOG: caller N with a real telnet client, calling from
# 127.0.0.(N + 2), so that each is a caller of their own. KIND answer:
# types Bob; refused: expects the refusal; hangup: leaves at the question.
# The client must end by itself (the service closed the connection) within
# a few seconds, except after the hang-up, which the test makes.
dial() {
  local port=$1 kind=$2 n=$3 log=$4
  local keys=$scratch/keys.$$
  rm -f "$keys"
  mkfifo "$keys"
  : >"$log"
  telnet -b 127.0.0.$((n + 2)) 127.0.0.1 "$port" <"$keys" >"$log" 2>&1 &
  local client=$!
  exec 7>"$keys"
  case $kind in
    answer)
      waitfor 100 grep -q "Your name?" "$log" || fail "$kind: no question: $(cat -v "$log")"
      printf "Bob\r" >&7 || true ;;
    refused)
      waitfor 100 grep -q "already answered" "$log" || fail "$kind: no refusal: $(cat -v "$log")" ;;
    hangup)
      waitfor 100 grep -q "Your name?" "$log" || fail "$kind: no question: $(cat -v "$log")"
      kill "$client" 2>/dev/null || true ;;
  esac
  if ! waitfor 100 eval '! kill -0 '"$client"' 2>/dev/null'; then
    fail "$kind: the connection stayed open: $(cat -v "$log")"
    kill "$client" 2>/dev/null || true
  fi
  wait "$client" 2>/dev/null || true
  exec 7>&-
  rm -f "$keys"
  if [ "$kind" = answer ]; then
    grep -q "Please Wait - Zarvo is returning to the Bulletin Board" "$log" ||
      fail "$kind: no return message: $(cat -v "$log")"
    [ "$(grep -o Bob "$log" | wc -l)" -eq 1 ] || fail "$kind: the keys echo twice: $(cat -v "$log")"
  fi
}

# calls PORT HOME LABEL: the three kinds of caller, $calls of each, and what
# the answer file and the register say after them.
calls() {
  local port=$1 dir=$2 label=$3
  local kind n
  # Callers 0 to calls-1 hang up, then answer; under /D each is then
  # refused when they call again.
  for kind in hangup answer refused; do
    for ((n = 0; n < calls; n++)); do dial "$port" "$kind" "$n" "$scratch/$label.$kind.$n"; done
  done
  [ "$(grep -c '^1\.     Bob' "$dir/ZARVO.ANS")" -eq "$calls" ] ||
    fail "$label: not $calls answers: $(cat -v "$dir/ZARVO.ANS" | tail -5)"
  [ "$(grep -c '^1\. '$'\r''$' "$dir/ZARVO.ANS")" -eq "$calls" ] ||
    fail "$label: not $calls runs that lost the line at the question"
  [ "$(grep -c 'Telnet 127\.0\.0\.' "$dir/zarvo.dat")" -eq "$calls" ] ||
    fail "$label: not $calls records in the register: $(cat -v "$dir/zarvo.dat")"
  # The connection closes first, then the node directory goes.
  waitfor 50 test ! -e "$dir/nodes/1/DOOR32.SYS" || fail "$label: the node directory was left behind"
}

# The README gives zarvo-serve as the socat recipe.
grep -q '^zarvo-serve --port 2323 --home /var/lib/zarvo -- /D$' "$readme" ||
  fail "the README does not give the zarvo-serve recipe"

# 1. zarvo-serve listening with socat, one caller after another.
port=$(freeport)
home "$scratch/serve"
setsid zarvo-serve --port "$port" --home "$scratch/serve" --env-file /nonexistent -- /D \
  >"$scratch/serve.log" 2>&1 </dev/null &
pids+=($!)
listening() { ss -Hltn "sport = :$1" | grep -q .; }
waitfor 50 listening "$port" || fail "zarvo-serve does not listen"
calls "$port" "$scratch/serve" serve
kill -- -"${pids[-1]}" 2>/dev/null || true

# 2. The units: the socket unit accepts each connection; the service's
# command line runs under systemd-socket-activate as systemd starts it.
grep -qx 'Accept=yes' "$socketunit" || fail "the socket unit does not accept each connection"
grep -qx 'ListenStream=2323' "$socketunit" || fail "the socket unit does not listen on 2323"
grep -qx 'StandardInput=socket' "$service" || fail "the service does not take the connection"
command=$(sed -n 's/^ExecStart=//p' "$service")
[ -n "$command" ] || fail "no ExecStart in $service"
command=${command//\/var\/lib\/zarvo/$scratch\/units}
command=${command//\/etc\/default\/zarvo/\/nonexistent}
command=${command//%i/1-127.0.0.1:2323-127.0.0.1:40000}
command=${command/#*\/zarvo-serve/zarvo-serve}
port=$(freeport)
home "$scratch/units"
# shellcheck disable=SC2086
setsid systemd-socket-activate --listen=127.0.0.1:"$port" --accept --inetd -E PATH $command \
  >"$scratch/units.log" 2>&1 </dev/null &
pids+=($!)
waitfor 50 listening "$port" || fail "systemd-socket-activate does not listen: $(cat "$scratch/units.log")"
calls "$port" "$scratch/units" units

[ $status -eq 0 ] || { echo "--- zarvo-serve:"; tail -20 "$scratch/serve.log"; echo "--- units:"; tail -20 "$scratch/units.log"; }
[ $status -eq 0 ] && echo "$((calls * 6)) calls, every one ended with the door"
exit $status
