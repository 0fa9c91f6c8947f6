#!/bin/sh
# Generates the engine's media fixtures with the ffmpeg command.
#
#   make_fixtures.sh NAME OUTPUT   write the fixture NAME to OUTPUT (a file, or a folder for HLS)
#   make_fixtures.sh --all DIR     write every fixture into DIR
#   make_fixtures.sh --list        print the fixture names
#
# Every fixture is small (1-6 s, low resolution) and made only from lavfi sources and the
# DejaVu font, so nothing is downloaded and nothing copyrighted is used.
set -eu

FONT=${ORVANE_FIXTURE_FONT:-/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf}
FF="ffmpeg -hide_banner -nostdin -loglevel error -y"
VIDEO="-f lavfi -i testsrc2=size=320x240:rate=25"
TONE="-f lavfi -i sine=frequency=440:sample_rate=48000"
TONE2="-f lavfi -i sine=frequency=660:sample_rate=48000"
H264="-c:v libx264 -preset ultrafast -pix_fmt yuv420p -g 25 -keyint_min 25 -sc_threshold 0"
AAC="-c:a aac -b:a 96k -ac 2"

NAMES="h264_aac_faststart.mp4 h264_aac_tail_index.mp4 two_audio_subs.mkv subtitles.srt subtitles.ass
h264_aac.ts audio_cover.flac hevc_main10.mp4 h264_eac3.mp4 hls_ts hls_fmp4"

write_srt() {
  cat > "$1" <<'SRT'
1
00:00:00,500 --> 00:00:01,500
First line

2
00:00:02,000 --> 00:00:03,000
Second <i>line</i>

3
00:00:03,500 --> 00:00:04,500
Third line
SRT
}

write_ass() {
  cat > "$1" <<'ASS'
[Script Info]
ScriptType: v4.00+
PlayResX: 320
PlayResY: 240

[V4+ Styles]
Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding
Style: Default,DejaVu Sans,20,&H00FFFFFF,&H000000FF,&H00000000,&H00000000,0,0,0,0,100,100,0,0,1,1,0,2,10,10,10,1

[Events]
Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text
Dialogue: 0,0:00:00.50,0:00:01.50,Default,,0,0,0,,{\b1}Bold{\b0} cue
Dialogue: 0,0:00:02.00,0:00:03.00,Default,,0,0,0,,{\an8}Top cue
Dialogue: 0,0:00:03.50,0:00:04.50,Default,,0,0,0,,{\pos(160,120)}Placed cue
ASS
}

write_chapters() {
  cat > "$1" <<'META'
;FFMETADATA1
title=Fixture
[CHAPTER]
TIMEBASE=1/1000
START=0
END=2000
title=Opening
[CHAPTER]
TIMEBASE=1/1000
START=2000
END=5000
title=Ending
META
}

make_one() {
  name=$1
  out=$2
  work=$(mktemp -d "${TMPDIR:-/tmp}/orvane-fixture.XXXXXX")
  trap 'rm -rf "$work"' EXIT INT TERM
  case "$name" in
    h264_aac_faststart.mp4)
      $FF $VIDEO $TONE -t 4 $H264 $AAC -movflags +faststart -f mp4 "$out" ;;
    h264_aac_tail_index.mp4)
      $FF $VIDEO $TONE -t 4 $H264 $AAC -f mp4 "$out" ;;
    subtitles.srt)
      write_srt "$out" ;;
    subtitles.ass)
      write_ass "$out" ;;
    two_audio_subs.mkv)
      write_srt "$work/s.srt"
      write_ass "$work/s.ass"
      write_chapters "$work/chapters.txt"
      $FF $VIDEO $TONE $TONE2 -i "$work/s.srt" -i "$work/s.ass" -i "$work/chapters.txt" -t 5 \
        -map 0:v -map 1:a -map 2:a -map 3:s -map 4:s -map_metadata 5 -map_chapters 5 \
        $H264 $AAC -c:s:0 srt -c:s:1 ass \
        -metadata:s:a:0 language=eng -metadata:s:a:0 title=English \
        -metadata:s:a:1 language=fra -metadata:s:a:1 title=Commentary \
        -metadata:s:s:0 language=eng -metadata:s:s:1 language=eng \
        -disposition:a:0 default -disposition:a:1 0 \
        -attach "$FONT" -metadata:s:t mimetype=application/x-truetype-font \
        -f matroska "$out" ;;
    h264_aac.ts)
      $FF $VIDEO $TONE -t 4 $H264 $AAC -f mpegts "$out" ;;
    audio_cover.flac)
      $FF -f lavfi -i testsrc2=size=64x64:rate=1 -frames:v 1 -f image2 -c:v png "$work/cover.png"
      $FF $TONE -i "$work/cover.png" -t 3 -map 0:a -map 1:v -c:a flac -c:v copy \
        -disposition:v attached_pic -metadata title=Fixture -metadata artist=Orvane \
        -f flac "$out" ;;
    hevc_main10.mp4)
      $FF -f lavfi -i testsrc2=size=320x240:rate=25 -t 2 -c:v libx265 -preset ultrafast \
        -pix_fmt yuv420p10le -x265-params log-level=error -tag:v hvc1 -f mp4 -movflags +faststart "$out" ;;
    h264_eac3.mp4)
      $FF $VIDEO -f lavfi -i "sine=frequency=440:sample_rate=48000" -t 3 $H264 \
        -c:a eac3 -b:a 192k -ac 6 -movflags +faststart -f mp4 "$out" ;;
    hls_ts)
      mkdir -p "$work/hls"
      $FF $VIDEO $TONE -t 6 $H264 $AAC -f hls -hls_time 2 -hls_list_size 0 -hls_playlist_type vod \
        -hls_segment_filename "$work/hls/segment%d.ts" "$work/hls/index.m3u8"
      mv "$work/hls" "$out" ;;
    hls_fmp4)
      mkdir -p "$work/hls"
      $FF $VIDEO $TONE -t 6 $H264 $AAC -f hls -hls_time 2 -hls_list_size 0 -hls_playlist_type vod \
        -hls_segment_type fmp4 -hls_fmp4_init_filename init.mp4 \
        -hls_segment_filename "$work/hls/segment%d.m4s" "$work/hls/index.m3u8"
      mv "$work/hls" "$out" ;;
    *)
      echo "make_fixtures.sh: unknown fixture '$name'" >&2
      exit 2 ;;
  esac
  rm -rf "$work"
  trap - EXIT INT TERM
}

case "${1:-}" in
  --list)
    for n in $NAMES; do echo "$n"; done ;;
  --all)
    dir=${2:?usage: make_fixtures.sh --all DIR}
    mkdir -p "$dir"
    for n in $NAMES; do
      [ -e "$dir/$n" ] || make_one "$n" "$dir/$n"
    done ;;
  "" | -h | --help)
    sed -n '2,9p' "$0" ;;
  *)
    make_one "$1" "${2:?usage: make_fixtures.sh NAME OUTPUT}" ;;
esac
