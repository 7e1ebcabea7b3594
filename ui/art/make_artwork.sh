#!/bin/sh
# Renders the bootstrapper's pictures from the MVG sources beside this
# script: the banner (bitmap 130, 634 x 78), the splash (bitmap 133,
# 428 x 211), both 24 bits per pixel without alpha, and the application icon
# (icon 5) at 16, 32 and 48 pixels. Needs ImageMagick 6, the DejaVu fonts,
# optipng and icoutils.
# The results are kept in the repository, so building needs neither.
set -eu
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

render() { # source width height output
    convert -size "$2x$3" -background none "mvg:$1" "$4"
}

render mark.mvg 256 256 "$work/mark.png"
convert "$work/mark.png" -resize 50x50 "$work/mark_banner.png"
convert "$work/mark.png" -resize 84x84 "$work/mark_splash.png"

# Pictures the MVG sources place by name are looked up in the working folder.
cp banner.mvg splash.mvg "$work/"
(cd "$work" && render banner.mvg 634 78 banner.png && render splash.mvg 428 211 splash.png)

for name in banner splash; do
    convert "$work/$name.png" -background white -alpha remove -alpha off -type TrueColor \
        -define bmp:format=bmp3 "BMP3:$name.bmp"
done

# Each icon size is resampled from the large mark; the smallest gets a
# little sharpening so the ring stays crisp.
convert "$work/mark.png" -resize 48x48 "$work/i48.png"
convert "$work/mark.png" -resize 32x32 "$work/i32.png"
convert "$work/mark.png" -resize 16x16 -unsharp 0x0.6 "$work/i16.png"
# Each size is stored as a PNG, which the icon loader of every supported
# Windows reads at any size: about 4 KB instead of 15 KB of bitmaps, the
# same pixels. 32 bits with alpha, never a palette.
for size in 16 32 48; do
    convert "$work/i$size.png" "PNG32:$work/p$size.png"
done
optipng -quiet -o7 -nc -nb -strip all "$work/p16.png" "$work/p32.png" "$work/p48.png"
icotool -c -o corvane.ico --raw="$work/p16.png" --raw="$work/p32.png" --raw="$work/p48.png"
identify banner.bmp splash.bmp corvane.ico
