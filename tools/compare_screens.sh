#!/bin/bash
# Compares the final screen of plot files between two plotview binaries, byte
# for byte as the snapshot PNG that the screen copier receives. Every page
# break is answered with Return, then "c" makes the snapshot and "e" ends.
# Usage: tools/compare_screens.sh OLD_PLOTVIEW NEW_PLOTVIEW FILE...
# Prints "same" or "DIFF" per file; the status is 1 when any differs.
set -uo pipefail
[ $# -ge 3 ] || { echo "usage: $0 OLD_PLOTVIEW NEW_PLOTVIEW FILE..." >&2; exit 2; }
old=$1 new=$2; shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
cat > "$work/bin/gcopym" <<'COPIER'
#!/bin/sh
cp "$PLOTVIEW_SCREEN" "$OUT.tmp" && mv "$OUT.tmp" "$OUT"
COPIER
chmod +x "$work/bin/gcopym"
{ yes '' | head -n 1000; printf ce; } > "$work/keys"
fail=0
for f in "$@"; do
  for v in old new; do
    OUT="$work/shot-$v.png" PATH="$work/bin:$PATH" PLOTVIEW_PRN=/dev/null SDL_VIDEODRIVER=dummy \
      timeout 120 "${!v}" "$f" <"$work/keys" >/dev/null 2>&1
  done
  if [ -s "$work/shot-new.png" ] && cmp -s "$work/shot-old.png" "$work/shot-new.png"; then
    echo "same  $f"
  else
    echo "DIFF  $f"
    fail=1
  fi
  rm -f "$work"/shot-*.png
done
exit $fail
