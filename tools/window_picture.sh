#!/bin/bash
# Takes the README's picture of the window, docs/images/window.png: the
# bundled chart at the end-of-run prompt, the prompt over the picture, in a
# window on a private 1024 x 768 Xvfb (where it opens at its own size). The
# window test Window.ReadmeWindowPictureIsTheWindowAsShown keeps it equal to
# what the program shows. Usage: tools/window_picture.sh [BUILD_DIR]
# Needs Xvfb, xdotool, xwd (x11-apps) and python3.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$here/build}" && pwd)"
work="$(mktemp -d)"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb names its display on descriptor 3 once it takes clients.
mkfifo "$work/displayfd"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/displayfd" >/dev/null 2>&1 &
pids+=($!)
read -r number <"$work/displayfd"
export DISPLAY=":$number" DBUS_SESSION_BUS_ADDRESS=disabled:

# plotview waits at the end prompt for keys from a pipe held open here.
cp "$here/examples/chart.plt" "$work/chart.plt"
mkfifo "$work/keys"
(cd "$work" && exec "$build/plotview" chart.plt <"$work/keys" >"$work/out" 2>"$work/err") &
pids+=($!)
exec 4>"$work/keys"

prompt=$'\e[2J    Press  <e> for exit  <c> for hard-copy '
for _ in $(seq 300); do
  win="$(xdotool search --name '^plotview' 2>/dev/null | head -n 1 || true)"
  [ -n "$win" ] && [ "$(cat "$work/out")" = "$prompt" ] && break
  sleep 0.05
done
[ -n "$win" ] || { echo "window_picture: no window" >&2; exit 1; }
# The window shows the prompt at its next turn: the same dump twice in a row.
prev=""
for _ in $(seq 100); do
  xwd -silent -id "$win" >"$work/shot.xwd"
  now="$(md5sum <"$work/shot.xwd")"
  [ "$now" = "$prev" ] && break
  prev="$now"
  sleep 0.1
done
python3 "$here/tools/xwd_to_png.py" "$work/shot.xwd" "$here/docs/images/window.png"
printf e >&4
echo "wrote docs/images/window.png"
