# What the scripts that photograph plotview under a private X server share
# (tools/window_picture.sh, tools/terminal_pictures.sh); sourced, not run.
# Relies on bash, Xvfb, xwd (x11-apps) and md5sum. Limits: one server a script.
#
#   xvfb_start WIDTHxHEIGHT   a 24-bit Xvfb on a free display, DISPLAY exported;
#                             $work is a fresh folder, and at exit every process
#                             in pids ends and $work is removed
#   poll TRIES COMMAND...     runs COMMAND every 0.05 s until it succeeds, at
#                             most TRIES times; fails when it never does
#   settled_dump WINDOW FILE  xwd's dump of WINDOW into FILE once two dumps in a
#                             row are the same (the window has painted)

work="$(mktemp -d "${TMPDIR:-/tmp}/plotview-pictures-XXXXXX")"
pids=()
xvfb_cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap xvfb_cleanup EXIT

xvfb_start() {
  # Xvfb names its display on descriptor 3 once it takes clients.
  mkfifo "$work/displayfd"
  Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp 3>"$work/displayfd" >/dev/null 2>&1 &
  pids+=($!)
  local number
  read -r number <"$work/displayfd"
  export DISPLAY=":$number" DBUS_SESSION_BUS_ADDRESS=disabled:
}

poll() {
  local tries="$1"
  shift
  for _ in $(seq "$tries"); do
    "$@" && return 0
    sleep 0.05
  done
  return 1
}

settled_dump() {
  local prev="" now
  for _ in $(seq 100); do
    xwd -silent -id "$1" >"$2"
    now="$(md5sum <"$2")"
    [ "$now" = "$prev" ] && return 0
    prev="$now"
    sleep 0.1
  done
  echo "$(basename "$0"): the window never settled" >&2
  return 1
}
