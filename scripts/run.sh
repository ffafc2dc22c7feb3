#!/usr/bin/env bash
# Installs what is missing, builds, starts the local backend (with a demo shop on first run)
# and runs ZanvoPOS against it. Data of this trial lives in ./.run/ and survives restarts.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh"
bin="${ZANVOPOS_BUILD_DIR:-$root/build}/bin"
run="$root/.run"
mkdir -p "$run/server" "$run/home"

log="$run/server.log"
# The demo shop comes with 150 days of trading; like the hosted sync service, the backend
# keeps sales older than 90 days off the device, so older reports download them.
"$bin/zanvopos-localserver" --port "${ZANVOPOS_PORT:-0}" --data "$run/server" --demo --demo-history \
  --sync-window-days 90 >"$log" 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null || true' EXIT
for _ in $(seq 1 100); do
  grep -q "listening on" "$log" 2>/dev/null && break
  kill -0 "$server" 2>/dev/null || { cat "$log"; echo "The local backend did not start." >&2; exit 1; }
  sleep 0.1
done
url="$(grep -o 'http://127.0.0.1:[0-9]*' "$log" | head -1)"
[ -n "$url" ] || { cat "$log"; echo "The local backend did not report its address." >&2; exit 1; }
key="$(cat "$run/server/anon_key")"
cat >"$run/zanvopos.env" <<ENV
SUPABASE_URL=$url
SUPABASE_ANON_KEY=$key
POWERSYNC_URL=$url
SENTRY_DSN=
ENV
chmod 600 "$run/zanvopos.env"
echo "Local backend at $url (demo owner 03001112222 / owner123, salesperson 03003334444 / sales123)"
export ZANVOPOS_ENV_FILE="$run/zanvopos.env"
# The X server and its authority file still come from the real home; only the program's data moves.
real_xauthority="${XAUTHORITY:-$HOME/.Xauthority}"
source "$root/scripts/trial-env.sh" "$run"
[ -f "$real_xauthority" ] && export XAUTHORITY="$real_xauthority"
echo "This trial's data (database, preferences, cache) is in $HOME; the backend's in $run/server."
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting ZanvoPOS in a virtual X server (xvfb-run)."
  xvfb-run -a -s "-screen 0 1280x800x24" "$bin/zanvopos" "$@"
else
  "$bin/zanvopos" "$@"
fi
