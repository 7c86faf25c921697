#!/bin/sh
# Regenerates the test clips; the probe tests check the sizes and durations named in the files.
set -e
cd "$(dirname "$0")"
ffmpeg -v error -y -f lavfi -i "testsrc=size=64x48:rate=10:duration=1" \
  -c:v mpeg4 -q:v 20 -movflags +faststart -map_metadata -1 -fflags +bitexact silent_64x48_1s.mp4
ffmpeg -v error -y -f lavfi -i "color=c=navy:size=320x180:rate=10:duration=2" \
  -f lavfi -i "sine=frequency=440:sample_rate=8000:duration=2" \
  -c:v libx264 -preset veryslow -crf 45 -pix_fmt yuv420p -c:a aac -b:a 8k -ac 1 \
  -shortest -movflags +faststart -map_metadata -1 -fflags +bitexact sound_320x180_2s.mp4
