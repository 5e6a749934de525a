#!/usr/bin/env bash
# The world IdleBench measures the agent in: the demonstration's relay and
# site (tests/demo/demo_site.py, tests/relay/relay.py) on a free loopback
# port, and a configuration and storage for "ZIVClient -noservice" in a
# scratch directory, as a user runs the agent: no debug event messages (the
# demonstration writes them for its account; at rest they are three lines a
# pass). The agent's executable and engine are flushed first: a file written
# moments ago (a fresh build) stays dirty in the page cache for minutes, and
# its mapped dirty pages would count as the agent's private dirty memory.
# Prints the command for ZIV_IDLE_AGENT, then keeps the
# relay running until it is ended (SIGTERM), and removes the directory.
#
#   bench/idle_world.sh BUILD_DIR WORK_DIR
#
# BUILD_DIR holds ZIVClient and lib/libEngine.so, built with the trust
# anchor whose root.key and root.pem lie beside its root.der (as
# scripts/demo builds it).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:?BUILD_DIR}" && pwd)
work=${2:?WORK_DIR}
mkdir -p "$work"
work=$(cd "$work" && pwd)
anchor=$(dirname "$(sed -n 's/^ZIV_TRUST_ANCHOR_DER:FILEPATH=//p' "$build/CMakeCache.txt")")
free_port() {
  python3 -c 'import socket, sys
s = socket.socket(type=socket.SOCK_DGRAM if sys.argv[1] == "datagram" else socket.SOCK_STREAM)
s.bind(("127.0.0.1", 0))
print(s.getsockname()[1])' "$1"
}
sync "$build/ZIVClient" "$build/lib/libEngine.so"
port=$(free_port stream)
listen_port=$(free_port datagram)
mkdir -p "$work/relay" "$work/etc" "$work/storage" "$work/lib/Inspectors" "$work/lib/Reference"
ln -sf "$build/lib/libEngine.so" "$work/lib/libEngine.so"
python3 "$root/tests/demo/demo_site.py" --port "$port" --relay-config "$work/relay.json" \
  --client-config "$work/etc/client.cfg" --storage "$work/storage" --lib "$work/lib" \
  --marker "$work/action-ran" --listen-port "$listen_port"
python3 "$root/tests/relay/relay.py" --work "$work/relay" --config "$work/relay.json" --port "$port" \
  --root "$anchor" >"$work/relay.out" 2>&1 &
relay=$!
trap 'kill $relay 2>/dev/null; wait $relay 2>/dev/null; rm -rf "$work"' EXIT
trap 'exit 0' TERM INT
for _ in $(seq 900); do
  grep -q '^PORT ' "$work/relay.out" 2>/dev/null && break
  sleep 0.1
done
cp "$work/relay/www/mastheads/actionsite.avtm" "$work/etc/actionsite.avtm"
echo "env -C '$work' ZIVClientConfigPath='$work/etc/client.cfg' ZIVClientActionMastheadPath='$work/etc/actionsite.avtm' LANG=C.UTF-8 '$build/ZIVClient' -noservice >'$work/client.out' 2>&1"
wait $relay
