#!/usr/bin/env bash
# Fetches the pinned font packages from the npm registry, checks each tarball
# against its pinned integrity hash, and lays the faces out in OUT_DIR.
# Usage: fetch_fonts.sh OUT_DIR
set -euo pipefail

out=${1:?usage: fetch_fonts.sh OUT_DIR}
here=$(cd "$(dirname "$0")" && pwd)
stamp="$out/.complete-v2"
[ -f "$stamp" ] && exit 0

# package@version  sha512 integrity (as the registry publishes it)
tajawal_pkg="@fontsource/tajawal@5.3.0"
tajawal_sri="sha512-R2GUdHHAebeZ+CyYvulaSECfZe3BWbNjEWX3TXG0Csnx4RADO/zyqk6Y//NYdSx5n74zRJh9HTvd61mpX/UzZQ=="
icons_pkg="material-icons@1.13.14"
icons_sri="sha512-kZOfc7xCC0rAT8Q3DQixYAeT+tBqZnxkseQtp2bxBxz7q5pMAC+wmit7vJn1g/l7wRU+HEPq23gER4iPjGs5Cg=="

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fetch() {  # fetch PKG SRI DEST_DIR
  local pkg=$1 sri=$2 dest=$3 tgz actual
  tgz=$(cd "$work" && npm pack --silent "$pkg" 2>/dev/null | tail -n 1)
  [ -n "$tgz" ] && [ -f "$work/$tgz" ] || { echo "fonts: could not fetch $pkg from the npm registry" >&2; exit 1; }
  actual="sha512-$(openssl dgst -sha512 -binary "$work/$tgz" | openssl base64 -A)"
  if [ "$actual" != "$sri" ]; then
    echo "fonts: integrity mismatch for $pkg" >&2
    exit 1
  fi
  mkdir -p "$dest"
  tar xzf "$work/$tgz" -C "$dest"
}

fetch "$tajawal_pkg" "$tajawal_sri" "$work/tajawal"
fetch "$icons_pkg" "$icons_sri" "$work/icons"

mkdir -p "$out"
for w in 200 300 400 500 700 800 900; do
  /usr/bin/python3 "$here/merge_tajawal.py" \
    "$work/tajawal/package/files/tajawal-arabic-$w-normal.woff2" \
    "$work/tajawal/package/files/tajawal-latin-$w-normal.woff2" \
    "$out/tajawal-$w.ttf" "$w"
done
cp "$work/icons/package/iconfont/material-icons-round.woff2" "$out/material-icons-round.woff2"
# The binary embeds the faces, so the package ships their licences.
cp "$work/tajawal/package/LICENSE" "$out/LICENSE-tajawal"
cp "$work/icons/package/LICENSE" "$out/LICENSE-material-icons"
touch "$stamp"
