#!/usr/bin/env bash
# Speaks the demo landmark's Persian narration into an Ogg Vorbis clip (espeak-ng, ffmpeg).
# Usage: make-narration.sh OUT.ogg
set -euo pipefail
out=${1:?output file}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
espeak-ng -v fa -s 150 -w "$tmp/narration.wav" \
  "به سقاخانه خوش آمدید. این بنا در دوره‌ی قاجار ساخته شده است. کاشی‌های آبی آن را از نزدیک ببینید."
ffmpeg -hide_banner -loglevel error -y -i "$tmp/narration.wav" -ac 1 -ar 22050 -c:a libvorbis -q:a 2 "$out"
