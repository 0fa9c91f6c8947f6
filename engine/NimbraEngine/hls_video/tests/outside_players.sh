#!/usr/bin/env bash
# Outside clients read sessions of the engine's test command: ffprobe and mpv for H.264/AAC and
# HEVC/E-AC-3 Matroska files and an H.264/AAC transport stream made here by ffmpeg, and hls.js in Debian's Chromium for H.264/AAC
# (skipped with a message when chromium or npm is missing).
#   outside_players.sh <nimbra_hls_serve> <work dir> <folder of hlsjs_play.mjs>
set -uo pipefail
SERVE=$1; WORK=$2; HERE=$3
mkdir -p "$WORK"; cd "$WORK" || exit 1
fail=0
check() { if [ "$1" = "$2" ]; then echo "ok: $3"; else echo "FAIL: $3 (got '$1', want '$2')"; fail=1; fi; }

make_source() { # name, video codec args, audio codec args
  [ -s "$1" ] || ffmpeg -v error -y -f lavfi -i testsrc2=size=640x360:rate=25 \
    -f lavfi -i sine=frequency=440:sample_rate=48000 -t 24 $2 -g 48 -pix_fmt yuv420p $3 "$1"
}
make_source h264_aac.mkv "-c:v libx264" "-c:a aac -b:a 96k"
make_source hevc_eac3.mkv "-c:v libx265 -x265-params log-level=error" "-c:a eac3 -b:a 192k"
# Start-code framed H.264 and ADTS AAC, as transport streams carry them.
make_source h264_aac.ts "-c:v libx264" "-c:a aac -b:a 96k"

serve() { # file -> sets URL and PID
  "$SERVE" --quiet "$1" > "$1.serve.out" 2> "$1.serve.err" &
  PID=$!
  for _ in $(seq 100); do URL=$(awk '/^URL/{print $2}' "$1.serve.out"); [ -n "$URL" ] && return 0; sleep 0.1; done
  echo "FAIL: $1 was not served"; cat "$1.serve.err"; fail=1; return 1
}

# ffprobe lists an HLS variant's streams twice (program and format): the first answer counts.
frames() { ffprobe -v error -select_streams v:0 -count_frames -show_entries stream=nb_read_frames -of csv=p=0 "$1" | grep . | head -1; }
codecs() { ffprobe -v error -show_entries stream=index,codec_name -of csv=p=0 "$1" | awk -F, '$2 != "" && !seen[$0]++' | cut -d, -f2 | tr '\n' ' '; }

for source in h264_aac.mkv hevc_eac3.mkv h264_aac.ts; do
  serve "$source" || continue
  want_codecs=$(codecs "$source")
  got_codecs=$(codecs "$URL")
  check "$got_codecs" "$want_codecs" "$source: ffprobe reads the master playlist's streams"
  duration=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$URL")
  check "$(awk -v d="$duration" 'BEGIN{print (d > 23.5 && d < 24.6) ? "24s" : d}')" "24s" "$source: duration"
  check "$(frames "$URL")" "$(frames "$source")" "$source: every video frame is served"
  timeout 120 mpv --no-config --vo=null --ao=null --really-quiet "$URL"
  check "$?" "0" "$source: mpv plays to the end"
  kill "$PID"; wait "$PID" 2>/dev/null
done

CHROMIUM=$(command -v chromium || true)
if [ -z "$CHROMIUM" ] || ! command -v npm >/dev/null; then
  echo "SKIPPED: hls.js check needs chromium and npm (scripts/install-deps installs both)"
else
  if [ ! -d node/node_modules/puppeteer-core ] || [ ! -d node/node_modules/hls.js ]; then
    mkdir -p node && (cd node && PUPPETEER_SKIP_DOWNLOAD=1 npm install --no-audit --no-fund --silent hls.js puppeteer-core)
  fi
  if [ ! -d node/node_modules/puppeteer-core ]; then
    echo "SKIPPED: npm could not install hls.js and puppeteer-core"
  elif serve h264_aac.mkv; then
    result=$(timeout 150 node "$HERE/hlsjs_play.mjs" "$PWD/node/node_modules" "$CHROMIUM" "$URL" 100 2>hlsjs.err | tail -1)
    echo "hls.js: $result"
    check "$(echo "$result" | grep -o '"ended":[a-z]*')" '"ended":true' "hls.js reaches ended"
    check "$(echo "$result" | grep -o '"frames":[0-9]*' | cut -d: -f2)" "$(frames h264_aac.mkv)" "hls.js decodes every frame"
    kill "$PID"; wait "$PID" 2>/dev/null
  fi
fi
exit $fail
