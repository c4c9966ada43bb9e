#!/usr/bin/env bash
# Draws assets/Velmorastine.ico (16-256 px) with ImageMagick: a rounded dark tile with an
# accent "V" and a small sparkle. Drawn once at 1024 px and scaled down for each size.
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

convert -size 1024x1024 xc:none \
  -fill '#171c22' -stroke '#2a323c' -strokewidth 24 -draw 'roundrectangle 40,40 984,984 200,200' \
  -stroke none -fill '#4cc2ff' \
  -draw 'polygon 230,260 380,260 512,640 644,260 794,260 580,800 444,800' \
  -fill '#e8f6ff' \
  -draw 'path "M 780,120 Q 800,200 880,220 Q 800,240 780,320 Q 760,240 680,220 Q 760,200 780,120 Z"' \
  "$work/master.png"

sizes=(256 128 64 48 32 16)
files=()
for s in "${sizes[@]}"; do
  convert "$work/master.png" -filter Lanczos -resize "${s}x${s}" "PNG32:$work/$s.png"
  files+=("$work/$s.png")
done
mkdir -p assets
convert "${files[@]}" assets/Velmorastine.ico
identify assets/Velmorastine.ico
