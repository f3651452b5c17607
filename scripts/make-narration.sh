#!/usr/bin/env bash
# Speaks a Persian text into an Ogg Vorbis clip (espeak-ng, ffmpeg): by default the demo
# landmark's narration. Each sentence is spoken on its own and the pieces are joined, so
# the subtitles' timings (WebVTT, beside the clip with the extension .vtt) are the
# sentences' own.
# Usage: make-narration.sh OUT.ogg [TEXT]
set -euo pipefail
out=${1:?output file}
text=${2:-"به سقاخانه خوش آمدید. این بنا در دوره‌ی قاجار ساخته شده است. کاشی‌های آبی آن را از نزدیک ببینید."}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# One sentence a line, each ending with its full stop.
printf '%s\n' "$text" | sed 's/\. */.\n/g' | sed '/^[[:space:]]*$/d' > "$tmp/sentences"
: > "$tmp/list"
i=0
while IFS= read -r sentence; do
    espeak-ng -v fa -s 150 -w "$tmp/s$i.wav" "$sentence" < /dev/null
    # The same format for every piece, so they join end to end.
    ffmpeg -nostdin -hide_banner -loglevel error -y -i "$tmp/s$i.wav" -ac 1 -ar 22050 -c:a pcm_s16le "$tmp/p$i.wav"
    echo "file 'p$i.wav'" >> "$tmp/list"
    i=$((i + 1))
done < "$tmp/sentences"
ffmpeg -hide_banner -loglevel error -y -f concat -safe 0 -i "$tmp/list" -c:a libvorbis -q:a 2 "$out"

# The cues: each sentence from where the pieces before it end.
vtt="${out%.*}.vtt"
{
    echo "WEBVTT"
    start=0
    i=0
    while IFS= read -r sentence; do
        ms=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$tmp/p$i.wav" | awk '{printf "%d", $1 * 1000}')
        end=$((start + ms))
        printf '\n%02d:%02d.%03d --> %02d:%02d.%03d\n%s\n' $((start / 60000)) $((start / 1000 % 60)) $((start % 1000)) \
            $((end / 60000)) $((end / 1000 % 60)) $((end % 1000)) "$sentence"
        start=$end
        i=$((i + 1))
    done < "$tmp/sentences"
} > "$vtt"
