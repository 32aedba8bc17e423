#!/bin/bash
# Installs puppeteer-core from the committed lock into DIR/node_modules with
# npm ci, unless the same lock is installed there already.
# Usage: npm_install.sh DIR
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
dir="$1"
mkdir -p "$dir"
if ! cmp -s "$here/package-lock.json" "$dir/node_modules/.installed-lock"; then
  cp "$here/package.json" "$here/package-lock.json" "$dir/"
  (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
  cp "$here/package-lock.json" "$dir/node_modules/.installed-lock"
fi
