#!/usr/bin/env bash
# Makes the small movie files that the catalogue's tests read, into the folder given as the
# only argument. Runs once per build tree: a later call finds the stamp (newer than this
# script) and does nothing. Every movie is made by its own ffmpeg run, all at once.
set -euo pipefail

out=${1:?usage: make-test-movies.sh FOLDER}
script=${BASH_SOURCE[0]}
stamp="$out/.complete"
if [[ -f $stamp && $stamp -nt $script ]]; then
    exit 0
fi

work="$out.making.$$"
rm -rf "$work"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT

ff() { ffmpeg -hide_banner -loglevel error -nostdin -y "$@"; }

h264=(-c:v libx264 -preset ultrafast -pix_fmt yuv420p)
small="size=160x120:rate=10"

pids=()
make() { "$@" & pids+=($!); }

# The container samples: 2 s of the test pattern at 320x240 with a tone, one decoding for all.
make ff -f lavfi -i "testsrc=duration=2:size=320x240:rate=25" -f lavfi -i "sine=frequency=440:duration=2" \
    "${h264[@]}" -c:a aac "$work/clip.mp4" \
    "${h264[@]}" -c:a aac "$work/clip.mov" \
    "${h264[@]}" -c:a libopus "$work/clip.mkv" \
    -c:v libvpx -deadline realtime -cpu-used 8 -b:v 300k -threads 1 -c:a libopus "$work/clip.webm" \
    -c:v mpeg4 -q:v 5 -c:a libmp3lame "$work/clip.avi" \
    -c:v libtheora -q:v 5 -c:a libvorbis "$work/clip.ogv" \
    -c:v mpeg2video -q:v 5 -c:a mp2 "$work/clip.ts"
# Pixels twice as wide as high (shown at 320x120); a title; and an upright movie that is then
# turned a quarter (stored 160x120, shown 120x160): the muxer takes the rotation only when
# copying the stream.
make bash -c "$(declare -f ff)
    ff -f lavfi -i testsrc=duration=1:$small ${h264[*]} -vf setsar=2 '$work/anamorphic.mp4' \
        ${h264[*]} -metadata 'title=A Titled Clip' '$work/titled.mkv' \
        ${h264[*]} '$work/upright.mp4' &&
    ff -i '$work/upright.mp4' -c copy -metadata:s:v:0 rotate=90 '$work/rotated.mp4' && rm '$work/upright.mp4'"
# Sound alone, and a song with a 64x48 cover picture.
make ff -f lavfi -i "sine=frequency=440:duration=2" -f lavfi -i "color=c=blue:size=64x48:duration=1" \
    -map 0:a -c:a aac "$work/sound-only.m4a" \
    -map 0:a -map 1:v -c:a libmp3lame -c:v png -frames:v 1 -disposition:v attached_pic -id3v2_version 3 \
    "$work/cover-art.mp3"
# One key frame for the whole 3 s at 1080p: a frame near the end means decoding everything before it.
make ff -f lavfi -i "testsrc=duration=3:size=1920x1080:rate=10" "${h264[@]}" \
    -x264-params keyint=250:min-keyint=250:scenecut=0 "$work/long-gop-1080p.mp4"
# Red, lime, blue, white: one colour per second, again with a single key frame.
make ff -f lavfi -i "color=c=red:$small:duration=1" -f lavfi -i "color=c=lime:$small:duration=1" \
    -f lavfi -i "color=c=blue:$small:duration=1" -f lavfi -i "color=c=white:$small:duration=1" \
    -filter_complex "[0][1][2][3]concat=n=4:v=1:a=0" "${h264[@]}" \
    -x264-params keyint=100:min-keyint=100:scenecut=0 "$work/colour-steps.mp4"
# Shorter than a second; and long enough to skip about in, at one frame a second (twice, for
# going between two movies that cannot end while a test waits).
make ff -f lavfi -i "testsrc=duration=0.5:$small" "${h264[@]}" "$work/half-second.mp4"
make ff -f lavfi -i "testsrc=duration=100:size=64x48:rate=1" "${h264[@]}" "$work/hundred-seconds.mp4" \
    "${h264[@]}" "$work/hundred-seconds.mkv"

failed=0
for pid in "${pids[@]}"; do
    wait "$pid" || failed=1
done
if ((failed)); then
    echo "make-test-movies.sh: an ffmpeg run failed" >&2
    exit 1
fi

# The first half of an MP4 whose index sits at its end: no index, nothing to play.
head -c $(($(stat -c %s "$work/clip.mp4") / 2)) "$work/clip.mp4" >"$work/truncated.mp4"

touch "$work/.complete"
rm -rf "$out"
mv "$work" "$out"
trap - EXIT
