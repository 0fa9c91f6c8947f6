#!/usr/bin/env bash
# Repackaging a 10-minute 1080p H.264/AAC Matroska file completely: the engine's loopback
# session (the test command nimbra_hls_serve) beside ffmpeg's own fMP4 HLS muxer on the same
# file, in the same run; and the time until the engine served its first media segment.
#   bench/hls_video/run_hls_video_bench.sh [build-dir]
set -euo pipefail
BUILD=$(realpath "${1:-build/default}")
SERVE=$BUILD/engine/NimbraEngine/hls_video/tools/nimbra_hls_serve
WORK=$BUILD/bench-hls-video
mkdir -p "$WORK"; cd "$WORK"
[ -x "$SERVE" ] || { echo "build nimbra_hls_serve first"; exit 1; }

SOURCE=source-1080p-600s.mkv
if [ ! -s "$SOURCE" ]; then
  echo "making $SOURCE (10 min 1080p, once)..."
  ffmpeg -v error -y -f lavfi -i testsrc2=size=1920x1080:rate=25 -f lavfi -i sine=sample_rate=48000 -t 600 \
    -c:v libx264 -preset ultrafast -g 50 -pix_fmt yuv420p -c:a aac -b:a 128k "$SOURCE"
fi
now() { date +%s.%N; }

# ffmpeg: stream copy into fMP4 HLS.
rm -rf ffmpeg-out; mkdir ffmpeg-out
t0=$(now)
ffmpeg -v error -y -i "$SOURCE" -c copy -f hls -hls_segment_type fmp4 -hls_playlist_type vod \
  -hls_time 4 ffmpeg-out/index.m3u8
ffmpeg_s=$(echo "$(now) - $t0" | bc)

# The engine: from process start until the producer reached the end of the source, with the
# time until the first media segment was answered over HTTP on the way.
t0=$(now)
"$SERVE" --quiet "$SOURCE" > serve.out 2> serve.err &
PID=$!
URL=""
while [ -z "$URL" ]; do URL=$(awk '/^URL/{print $2}' serve.out); sleep 0.005; done
BASE=${URL%master.m3u8}
FIRST=$(curl -s "${BASE}media.m3u8" | grep -v '^#' | head -1)
curl -s -o first.m4s "${BASE}${FIRST}"
first_s=$(echo "$(now) - $t0" | bc)
while ! grep -q '^PRODUCED' serve.out; do sleep 0.01; done
engine_s=$(echo "$(now) - $t0" | bc)
segments=$(awk '/^PRODUCED/{print $3}' serve.out)
kill "$PID"; wait "$PID" 2>/dev/null || true

printf 'source: %s (%s bytes, 600 s 1080p H.264/AAC)\n' "$SOURCE" "$(stat -c %s "$SOURCE")"
printf 'ffmpeg -c copy -f hls fmp4 vod:      %7.3f s\n' "$ffmpeg_s"
printf 'engine, whole source repackaged:    %7.3f s (%s segments)\n' "$engine_s" "$segments"
printf 'engine, first segment served:       %7.3f s (%s bytes)\n' "$first_s" "$(stat -c %s first.m4s)"
printf 'ratio engine / ffmpeg:              %7.2f\n' "$(echo "$engine_s / $ffmpeg_s" | bc -l)"
