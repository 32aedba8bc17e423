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
. "$here/tools/xvfb_session.sh"
xvfb_start 1024x768

# plotview waits at the end prompt for keys from a pipe held open here.
cp "$here/examples/chart.plt" "$work/chart.plt"
mkfifo "$work/keys"
(cd "$work" && exec "$build/plotview" chart.plt <"$work/keys" >"$work/out" 2>"$work/err") &
pids+=($!)
exec 4>"$work/keys"

prompt=$'\e[2J    Press  <e> for exit  <c> for hard-copy '
at_prompt() {
  win="$(xdotool search --name '^plotview' 2>/dev/null | head -n 1 || true)"
  [ -n "$win" ] && [ "$(cat "$work/out")" = "$prompt" ]
}
poll 300 at_prompt || { echo "window_picture: no window at the prompt" >&2; exit 1; }
# The window shows the prompt at its next turn.
settled_dump "$win" "$work/shot.xwd"
python3 "$here/tools/xwd_to_png.py" "$work/shot.xwd" "$here/docs/images/window.png"
printf e >&4
echo "wrote docs/images/window.png"
