#!/usr/bin/env bash
# Makes the demo landmark's media from generated sources: short clips (ffmpeg's lavfi),
# a 360-degree equirectangular clip, a Persian narration (espeak-ng) and the small data
# files the downloads screen fetches. Everything is made here; nothing is downloaded.
# Usage: make_demo_media.sh OUT_DIR
set -euo pipefail
out=${1:?output folder}
mkdir -p "$out/web/media" "$out/Vuforia"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

ff() { ffmpeg -hide_banner -loglevel error -y "$@"; }
x264=(-c:v libx264 -preset veryfast -crf 32 -pix_fmt yuv420p -g 24 -movflags +faststart)

# The start-up intro and the looping loading clip (no sound).
ff -f lavfi -i "gradients=s=480x270:d=3:speed=0.02:c0=0xfb6600:c1=0xffffff:r=24" "${x264[@]}" "$out/intro.mp4"
ff -f lavfi -i "nullsrc=s=240x240:d=2:r=24" \
   -vf "format=gray,geq=lum='if(between(hypot(X-120\,Y-120)\,70\,100)\, if(lt(mod(atan2(Y-120\,X-120)+PI+T*PI\,2*PI)\,1.6)\,255\,40)\, 255)'" \
   "${x264[@]}" "$out/loading.mp4"

# Landmark clips: a clock and a frame counter on every frame, so seeks show.
clip() {  # name seconds
    ff -f lavfi -i "testsrc2=s=540x304:d=$2:r=24" "${x264[@]}" "$out/web/media/$1"
}
clip ruru.mp4 12
clip 3.mp4 30
# The landmark page's clip has a soundtrack: a narrated line at its start.
bash "$(dirname "$0")/make-narration.sh" "$tmp/clipline.ogg" "این فیلم سقاخانه‌ی محله را نشان می‌دهد."
ff -f lavfi -i "testsrc2=s=540x304:d=30:r=24" -i "$tmp/clipline.ogg" -map 0:v -map 1:a \
   "${x264[@]}" -c:a aac -b:a 48k -ac 1 "$out/web/media/2.mp4"

# The 360-degree clip: longitude bands of colour with a grid, drifting slowly, so the
# direction of a view into it can be read off its colour.
ff -f lavfi -i "nullsrc=s=1024x512:d=6:r=15" \
   -vf "geq=r='128+127*cos(2*PI*X/W)':g='128+127*cos(2*PI*X/W-2*PI/3)':b='128+127*cos(2*PI*X/W+2*PI/3)',drawgrid=w=64:h=64:t=2:c=white@0.6,drawtext=text='%{n}':x=mod(n*8\,W):y=H/2:fontsize=40:fontcolor=black" \
   "${x264[@]}" "$out/web/media/vrvideos.mp4" 2>/dev/null || \
ff -f lavfi -i "nullsrc=s=1024x512:d=6:r=15" \
   -vf "geq=r='128+127*cos(2*PI*X/W)':g='128+127*cos(2*PI*X/W-2*PI/3)':b='128+127*cos(2*PI*X/W+2*PI/3)',drawgrid=w=64:h=64:t=2:c=white@0.6" \
   "${x264[@]}" "$out/web/media/vrvideos.mp4"

# The narration in Persian.
bash "$(dirname "$0")/make-narration.sh" "$out/narration.ogg"

# The update flag and the tracking data sets.
printf '1' > "$out/web/media/up.txt"
for name in "Ridovivurer 1" videosagha saqakhaneh; do
    printf '<?xml version="1.0" encoding="UTF-8"?>\n<TrackingData name="%s" version="1"/>\n' "$name" > "$out/Vuforia/$name.xml"
    printf 'TRACKDATA %s\n' "$name" > "$out/Vuforia/$name.dat"
done
cp "$out/Vuforia/Ridovivurer 1.dat" "$out/Vuforia/Ridovivurer 1.xml" "$out/web/media/"

# The media archive: the narration text and a clip, in folders.
mkdir -p "$tmp/zip/monar/text"
printf 'سقاخانه\n' > "$tmp/zip/monar/text/title.txt"
cp "$out/loading.mp4" "$tmp/zip/monar/loop.mp4"
(cd "$tmp/zip" && cmake -E tar cf "$out/web/media/monar.zip" --format=zip monar)
