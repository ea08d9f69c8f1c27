#!/usr/bin/env bash
# One 100 KB picture served by the launcher's web service beside nginx (one worker) serving the same
# file, both driven by wrk -t2 -c20 in the same run, keep-alive and with "Connection: close".
# Rounds alternate between the two; each figure is the median of its rounds. Socket errors of
# either are counted; any of the project's fails the run.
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

# One wrk run: prints "<requests per second> <socket errors>". A reply that is not 2xx fails the run
# at once; socket errors (connect, read, write, timeout) are counted and shown with the report.
measure() {  # url connection-header
  local report errors
  report="$(wrk -t2 -c20 -d"${seconds}s" -H "Connection: $2" "$1")"
  if grep -q "Non-2xx" <<<"$report"; then
    echo "$1 answered with errors:" >&2
    echo "$report" >&2
    exit 1
  fi
  errors="$(awk '/Socket errors:/ { gsub(",", ""); print $4 + $6 + $8 + $10 }' <<<"$report")"
  errors="${errors:-0}"
  if [ "$errors" != 0 ]; then
    echo "$1 under Connection: $2 had $errors socket errors:" >&2
    grep "Socket errors:" <<<"$report" >&2
  fi
  echo "$(awk '/^Requests\/sec:/ { print $2 }' <<<"$report") $errors"
}
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# Every request of the project must be served in full or refused with a status: a run in which
# it had socket errors fails, after both figures are shown. The reference's errors are shown only.
failed=0
for connection in Keep-Alive close; do
  project=()
  reference=()
  project_errors=0
  reference_errors=0
  for _ in $(seq 1 "$rounds"); do
    read -r rate errors <<<"$(measure "$project_url" "$connection")"
    project+=("$rate")
    project_errors=$((project_errors + errors))
    read -r rate errors <<<"$(measure "$reference_url" "$connection")"
    reference+=("$rate")
    reference_errors=$((reference_errors + errors))
  done
  p="$(printf '%s\n' "${project[@]}" | median)"
  r="$(printf '%s\n' "${reference[@]}" | median)"
  awk -v c="$connection" -v p="$p" -v r="$r" -v pe="$project_errors" -v re="$reference_errors" 'BEGIN {
    printf "one 100 KB picture, Connection: %s: project %.0f req/s, reference %.0f req/s (nginx, one worker), ratio %.2f; socket errors: project %d, reference %d\n",
           c, p, r, (r > 0 ? p / r : 0), pe, re }'
  [ "$project_errors" = 0 ] || failed=1
done
if [ "$failed" != 0 ]; then
  echo "the project had socket errors"
  exit 1
fi
