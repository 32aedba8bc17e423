#!/bin/bash
# Takes the README's two pictures of the terminal view, each an xterm on a
# private Xvfb showing plotview on the bundled chart at the end-of-run prompt:
#   terminal-sixel.png  xterm -ti vt340: the sixel picture, the prompt below it;
#   terminal-tmux.png   the same inside tmux with its default settings
#                       (allow-passthrough off) and PLOTVIEW_TERM=sixel: the
#                       picture in symbols, the line naming the tmux setting.
# The term test TerminalPictures.RetakenPicturesEqualTheCommittedOnes keeps
# them equal to what the program shows.
# Usage: tools/terminal_pictures.sh [BUILD_DIR [OUT_DIR [PANE_FILE]]]
# OUT_DIR defaults to docs/images; PANE_FILE gets tmux's capture-pane -e -p
# of the pane photographed. Needs Xvfb, xterm, tmux, xdotool, xwd (x11-apps)
# and netpbm.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$here/build}" && pwd)"
out="$(cd "${2:-$here/docs/images}" && pwd)"
pane_file="${3:-}"
. "$here/tools/xvfb_session.sh"
xvfb_start 1024x768
cp "$here/examples/chart.plt" "$work/chart.plt"
prompt='Press  <e> for exit  <c> for hard-copy'

# term NAME COLSxROWS XTERM_OPTION... -e COMMAND...: an xterm at the top left
# whose window is found by NAME, logging what it is sent to NAME.log, in a
# bare environment (so that no COLORTERM or resource file of the caller's
# changes the picture), white on black in its own font.
term() {
  local name="$1" size="$2"
  shift 2
  (cd "$work" && exec env -i PATH=/usr/bin:/bin HOME="$work" DISPLAY="$DISPLAY" LANG=C.UTF-8 \
    TMUX_TMPDIR="$work" xterm -name "$name" -geometry "$size+0+0" -bg black -fg white \
    -l -lf "$work/$name.log" "$@") &
  pids+=($!)
}

logged() { grep -qF "$2" "$work/$1.log" 2>/dev/null; }

# photograph NAME FILE: the terminal's window, once the pointer is over it
# (which gives it the keyboard focus: a solid cursor) and it has painted.
photograph() {
  local win
  win="$(xdotool search --sync --classname "^$1\$" | head -n 1)"
  xdotool mousemove --window "$win" 20 20
  settled_dump "$win" "$work/$1.xwd"
  xwdtopnm <"$work/$1.xwd" 2>/dev/null | pnmtopng -compression 9 >"$2.tmp"
  mv "$2.tmp" "$2"
  echo "wrote $2"
}

# The sixel picture at 1x (640 x 402 pixels, 31 rows of xterm's 6 x 13 cells)
# with the three rows plotview keeps for the text below it.
term plotview-sixel 108x34 -ti vt340 -xrm 'XTerm*numColorRegisters: 256' \
  -e env -u DISPLAY "$build/plotview" chart.plt
poll 600 logged plotview-sixel "$prompt" || { echo "terminal_pictures: no prompt in xterm" >&2; exit 1; }
photograph plotview-sixel "$out/terminal-sixel.png"

# tmux on a socket of its own under $work; the status line without its
# clock, the window named once (not after the command running in it).
tmux_run=(tmux -L plotview-pictures -f "$work/tmux.conf")
printf 'set -g status-right ""\n' >"$work/tmux.conf"
trap 'TMUX_TMPDIR="$work" "${tmux_run[@]}" kill-server 2>/dev/null || true; xvfb_cleanup' EXIT
term plotview-tmux 132x45 -e "${tmux_run[@]}" new-session -s plotview -n plotview \
  "env -u DISPLAY PLOTVIEW_TERM=sixel '$build/plotview' chart.plt"
shown() { TMUX_TMPDIR="$work" "${tmux_run[@]}" capture-pane -p -t plotview 2>/dev/null | grep -qF "$prompt"; }
poll 600 shown || { echo "terminal_pictures: no prompt in tmux" >&2; exit 1; }
# tmux has drawn the prompt into xterm once xterm has been sent its text.
poll 600 logged plotview-tmux "$prompt" || { echo "terminal_pictures: tmux drew no prompt" >&2; exit 1; }
[ -z "$pane_file" ] || TMUX_TMPDIR="$work" "${tmux_run[@]}" capture-pane -e -p -t plotview >"$pane_file"
photograph plotview-tmux "$out/terminal-tmux.png"
TMUX_TMPDIR="$work" "${tmux_run[@]}" kill-server
