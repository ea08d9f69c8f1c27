#!/usr/bin/env bash
# One 100 KB picture served by the launcher's web service beside nginx (one worker) serving the same
# file, both driven by wrk -t2 -c20 in the same run, keep-alive and with "Connection: close".
# Rounds alternate between the two; each figure is the median of its rounds.
# Usage: picture-bench.sh <install folder> [seconds per round]
set -euo pipefail
out="$1"
seconds="${2:-3}"
rounds=3
here="$(cd "$(dirname "$0")" && pwd)"
"$here/../tools/install-deps" --bench >/dev/null || { echo "SKIPPED: wrk and nginx could not be installed"; exit 77; }
nginx_binary="$(command -v nginx || echo /usr/sbin/nginx)"

work="$(mktemp -d)"
launcher=""
nginx_pid=""
cleanup() {
  [ -n "$launcher" ] && kill "$launcher" 2>/dev/null && wait "$launcher" 2>/dev/null || true
  [ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null && wait "$nginx_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

mkdir -p "$work/pics" "$work/objects" "$work/nginx"
# nginx's worker runs as another user when started by root: it must be able to reach the picture
# (mktemp makes the folder private), or the reference serves 403 pages instead.
chmod 755 "$work" "$work/pics"
head -c 102400 /dev/urandom > "$work/pics/picture.jpg"
printf '{"pictureFolders":["%s"]}\n' "$work/pics" > "$work/settings.json"

base="$(free_port)"
(cd "$out" && PP_NAMED_OBJECTS_DIR="$work/objects" PUSHPORT_SETTINGS="$work/settings.json" exec ./Pushport "$base") \
  2>"$work/launcher.log" &
launcher=$!
project_url=""
for _ in $(seq 1 100); do
  for port in $(seq "$base" $((base + 8))); do
    if curl -s -o /dev/null -w '%{http_code}' "http://127.0.0.1:$port/$work/pics/picture.jpg" 2>/dev/null | grep -q 200; then
      project_url="http://127.0.0.1:$port/$work/pics/picture.jpg"
      break 2
    fi
  done
  sleep 0.1
done
[ -n "$project_url" ] || { echo "the launcher did not serve the picture"; cat "$work/launcher.log"; exit 1; }

nginx_port="$(free_port)"
cat > "$work/nginx/nginx.conf" <<CONF
worker_processes 1;
daemon off;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 1024; }
http {
  access_log off;
  sendfile on;
  client_body_temp_path $work/nginx;
  proxy_temp_path $work/nginx;
  fastcgi_temp_path $work/nginx;
  uwsgi_temp_path $work/nginx;
  scgi_temp_path $work/nginx;
  server { listen 127.0.0.1:$nginx_port; root $work/pics; location / { } }
}
CONF
"$nginx_binary" -c "$work/nginx/nginx.conf" -p "$work/nginx" &
nginx_pid=$!
reference_url="http://127.0.0.1:$nginx_port/picture.jpg"
for _ in $(seq 1 50); do
  curl -s -o /dev/null "$reference_url" && break
  sleep 0.1
done
# Both must serve the whole picture, or the figures compare something else.
for url in "$project_url" "$reference_url"; do
  served="$(curl -s -o /dev/null -w '%{http_code} %{size_download}' "$url" || true)"
  [ "$served" = "200 102400" ] || { echo "$url does not serve the picture: $served"; cat "$work/nginx/error.log"; exit 1; }
done

requests_per_second() {  # url connection-header
  local report
  report="$(wrk -t2 -c20 -d"${seconds}s" -H "Connection: $2" "$1")"
  if grep -q "Non-2xx" <<<"$report"; then
    echo "$1 answered with errors:" >&2
    echo "$report" >&2
    exit 1
  fi
  awk '/^Requests\/sec:/ { print $2 }' <<<"$report"
}
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

for connection in Keep-Alive close; do
  project=()
  reference=()
  for _ in $(seq 1 "$rounds"); do
    project+=("$(requests_per_second "$project_url" "$connection")")
    reference+=("$(requests_per_second "$reference_url" "$connection")")
  done
  p="$(printf '%s\n' "${project[@]}" | median)"
  r="$(printf '%s\n' "${reference[@]}" | median)"
  awk -v c="$connection" -v p="$p" -v r="$r" 'BEGIN {
    printf "one 100 KB picture, Connection: %s: project %.0f req/s, reference %.0f req/s (nginx, one worker), ratio %.2f\n",
           c, p, r, (r > 0 ? p / r : 0) }'
done
