#!/usr/bin/env bash
# Serves the same files from the local HLS server (hls_bench_server) and from nginx (one worker,
# sendfile, loopback) and drives each with `wrk -t4 -c32 -d15s`: a 6 MiB media segment and the
# media playlist. Prints requests/s and transfer/s of both and the ratio ours / nginx.
#   bench/hls_server/run_hls_server_bench.sh [build-dir]     (default: build/default)
# Needs nginx (Debian nginx-light), wrk and curl; build the hls_bench_server target first.
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build/default}"
server_bin="$build/bench/hls_server/hls_bench_server"
duration="${HLS_BENCH_DURATION:-15s}"
for tool in nginx wrk curl; do
  command -v "$tool" >/dev/null || { echo "missing: $tool (scripts/install-deps)" >&2; exit 1; }
done
[ -x "$server_bin" ] || { echo "missing $server_bin: cmake --build $build --target hls_bench_server" >&2; exit 1; }

work="$(mktemp -d)"
server_pid=""
nginx_pid=""
cleanup() {
  exec 3>&- 2>/dev/null || true
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  [ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The files: one 6 MiB media segment and a small initialisation segment.
media="$work/media"
mkdir -p "$media" "$work/nginx/root" "$work/nginx/temp"
head -c 6291456 /dev/urandom >"$media/seg0.mp4"
head -c 1024 /dev/urandom >"$media/init.mp4"

# Our server, listing 300 segments of 6.006 s; it serves until its standard input closes.
mkfifo "$work/control"
"$server_bin" "$media" 300 <"$work/control" >"$work/url" 2>/dev/null &
server_pid=$!
exec 3>"$work/control"
for _ in $(seq 100); do [ -s "$work/url" ] && break; sleep 0.05; done
base="$(head -n1 "$work/url")"
[ -n "$base" ] || { echo "hls_bench_server did not start" >&2; exit 1; }

# nginx serves byte-identical copies: the segment, and the playlist our server wrote.
cp "$media/seg0.mp4" "$media/init.mp4" "$work/nginx/root/"
curl -sS "${base}media.m3u8" >"$work/nginx/root/media.m3u8"
cmp -s <(curl -sS "${base}seg0.mp4") "$media/seg0.mp4" || { echo "our server sent other bytes" >&2; exit 1; }
port="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
chmod -R a+rX "$work"
cat >"$work/nginx/nginx.conf" <<EOF
worker_processes 1;
daemon off;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 1024; }
http {
  access_log off;
  sendfile on;
  tcp_nopush on;
  tcp_nodelay on;
  keepalive_requests 100000000;
  client_body_temp_path $work/nginx/temp;
  types { application/vnd.apple.mpegurl m3u8; video/mp4 mp4; }
  server {
    listen 127.0.0.1:$port;
    root $work/nginx/root;
    add_header Cache-Control no-cache;
    add_header Access-Control-Allow-Origin *;
  }
}
EOF
nginx -p "$work/nginx" -c "$work/nginx/nginx.conf" -e "$work/nginx/error.log" &
nginx_pid=$!
for _ in $(seq 100); do curl -s -o /dev/null "http://127.0.0.1:$port/media.m3u8" && break; sleep 0.05; done
cmp -s <(curl -sS "http://127.0.0.1:$port/media.m3u8") "$work/nginx/root/media.m3u8" || { echo "nginx did not start" >&2; cat "$work/nginx/error.log" >&2; exit 1; }

# wrk's summary: requests/s and transfer/s (as wrk prints it).
run_wrk() {
  local out
  out="$(wrk -t4 -c32 -d"$duration" "$1")"
  if echo "$out" | grep -q "Non-2xx"; then echo "wrk saw errors for $1:" >&2; echo "$out" >&2; exit 1; fi
  echo "$(echo "$out" | awk '/^Requests\/sec/ {print $2}') $(echo "$out" | awk '/^Transfer\/sec/ {print $2}')"
}

printf '%-22s %14s %14s %14s %14s %8s\n' "resource" "ours req/s" "ours xfer/s" "nginx req/s" "nginx xfer/s" "ratio"
for resource in seg0.mp4 media.m3u8; do
  read -r ours_rps ours_xfer <<<"$(run_wrk "${base}${resource}")"
  read -r nginx_rps nginx_xfer <<<"$(run_wrk "http://127.0.0.1:$port/$resource")"
  ratio="$(awk -v a="$ours_rps" -v b="$nginx_rps" 'BEGIN { printf "%.2f", a / b }')"
  label="$resource ($(stat -c %s "$work/nginx/root/$resource") B)"
  printf '%-22s %14s %14s %14s %14s %8s\n' "$label" "$ours_rps" "$ours_xfer" "$nginx_rps" "$nginx_xfer" "$ratio"
done
echo "wrk -t4 -c32 -d$duration per run; ratio = our requests/s / nginx requests/s (1 worker, sendfile)"
