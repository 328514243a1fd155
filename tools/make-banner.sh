#!/usr/bin/env bash
# Renders the banner's artwork at 150% and 200% of its designed 267 x 19 pixels, next to the
# designed picture (src/checker/resources/banner.bmp): a vertical gradient with the product's
# name and a sample check code. The window draws the smallest rendering that is at least as tall
# as its place and shrinks it to fit, so that the banner stays sharp at every scale. Run by hand
# when the artwork changes; the results are kept in the tree. With --preview it renders the
# designed size too, to /tmp/banner_100.bmp, to compare with the designed picture.
set -euo pipefail
cd "$(dirname "$0")/../src/checker/resources"
render() {  # PERCENT OUTPUT
  local s=$1
  px() { echo $(( ($1 * s + 50) / 100 )); }
  convert -size "$(px 267)x$(px 19)" gradient:'#1D3F66-#8FB3D9' \
    -font DejaVu-Sans-Bold -pointsize "$(px 11)" -fill white -annotate "+$(px 9)+$(px 14)" Kestrum \
    -font DejaVu-Sans-Mono -pointsize "$(px 10)" -fill '#DBE7F3' \
    -annotate "+$(px 74)+$(px 14)" md5 -annotate "+$(px 104)+$(px 14)" d41d8cd98f00b204e980 \
    -type TrueColor "BMP3:$2"
}
if [ "${1:-}" = --preview ]; then
  render 100 /tmp/banner_100.bmp
  exit
fi
render 150 banner_150.bmp
render 200 banner_200.bmp
