#!/usr/bin/env bash
# The script's own elements on a 640x360 window: the box shows its colour inside its border,
# the image its two halves at its frame, a playing video its picture with the script's box
# over it, and the label's words read back from a screenshot by OCR (tesseract) as a person
# would read them.
source "$(dirname "$0")/lib.sh"
start_xvfb 640x360
start_app elements.js --window 640x360
wait_for 30 "the image to load" has_log_line "image 8x4"
wait_for 60 "the video to show its picture" has_log_line "video shows its picture"
has_log_line "screen 640x360" || fail "the script did not read the screen's size: $(cat "$WORK/app.log")"
# The colour of one pixel of the last screenshot, as "R,G,B".
pixel() {
  convert "$WORK/shot.png" -crop "1x1+$1+$2" +repage \
    -format '%[fx:int(255*r+0.5)],%[fx:int(255*g+0.5)],%[fx:int(255*b+0.5)]' info:
}
drawn() {
  screenshot shot &&
    [[ $(pixel 100 60) == 0,0,255 ]] && [[ $(pixel 23 60) == 0,255,0 ]] &&
    [[ $(pixel 480 60) == 255,0,0 ]] && [[ $(pixel 560 60) == 0,0,255 ]] &&
    [[ $(pixel 300 20) == 255,255,255 ]] && [[ $(pixel 230 310) == 255,0,0 ]] &&
    shows_picture shot 170x70+265+275
}
wait_for 30 "the box, the image and the video's picture under its box at their frames" drawn
# The words, from the label's part of the screen.
read_text() {
  screenshot shot &&
    convert "$WORK/shot.png" -crop 600x120+20+140 +repage "$WORK/label.png" &&
    tesseract "$WORK/label.png" - --psm 7 2>/dev/null | tr -s ' ' >"$WORK/ocr.txt" &&
    grep -q "KAVRI 4217" "$WORK/ocr.txt"
}
wait_for 30 "tesseract to read KAVRI 4217 (it read: $(cat "$WORK/ocr.txt" 2>/dev/null))" read_text
cp "$WORK/shot.png" "${SCREENSHOT_OUT:-/dev/null}" 2>/dev/null || true
xdotool windowclose "$(app_window)"
wait_app 30
[[ $STATUS == 0 ]] || fail "closing the window ended the application with $STATUS"
no_stderr
echo "box, image, video under its box and the label's words ($(tr -d '\n' <"$WORK/ocr.txt")) on the screen"
