#!/usr/bin/env bash
# Starts the PeerTube-compatible test server on 127.0.0.1 over plain HTTP,
# runs the command given with every argument @INSTANCE@ replaced by the
# server's address, stops the server and exits with the command's status.
# PASSWORD, when set, is every account's password.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
server=
cleanup() {
    [[ -n $server ]] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
    rm -rf "$scratch"
}
trap cleanup EXIT

TLS=0 node "$here/peertube_server.mjs" >"$scratch/out" &
server=$!
instance=
for _ in $(seq 200); do
    instance=$(sed -n 's/^INSTANCE //p' "$scratch/out")
    [[ -n $instance ]] && break
    kill -0 "$server" 2>/dev/null || { echo "The test server did not start." >&2; exit 1; }
    sleep 0.1
done
[[ -n $instance ]] || { echo "The test server gave no address." >&2; exit 1; }

args=()
for arg in "$@"; do
    args+=("${arg//@INSTANCE@/$instance}")
done
status=0
"${args[@]}" || status=$?
exit "$status"
