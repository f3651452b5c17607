#!/usr/bin/env bash
# Speaks a Persian text into an Ogg Vorbis clip (espeak-ng, ffmpeg): by default the demo
# landmark's narration.
# Usage: make-narration.sh OUT.ogg [TEXT]
set -euo pipefail
out=${1:?output file}
text=${2:-"به سقاخانه خوش آمدید. این بنا در دوره‌ی قاجار ساخته شده است. کاشی‌های آبی آن را از نزدیک ببینید."}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
espeak-ng -v fa -s 150 -w "$tmp/narration.wav" "$text"
ffmpeg -hide_banner -loglevel error -y -i "$tmp/narration.wav" -ac 1 -ar 22050 -c:a libvorbis -q:a 2 "$out"
