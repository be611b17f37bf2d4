#!/bin/sh
# The picture build step on the art editors' formats: one picture as .pic, .ans, .bin and .xb
# compiles to the same stored form, and a faulty file fails the step naming the file and the
# byte or cell at fault. Usage: picture_compiler_test.sh TOOLS_DIR
set -eu
tools=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir art

compile() {  # compile SOURCE OUTPUT [more options]: two screen rows, nothing at 60-80 of row 2
  source=$1
  output=$2
  shift 2
  "$tools/picture_compiler" --name Test --source "$source" --label "$source" --form rows \
    --bytes 320 --rows 1-2 --free 60-80:2 "$@" --include test.h --output "$output"
}
fails() {  # fails SOURCE EXPECTED: the step fails and says EXPECTED
  if compile "$1" out.cpp 2>err.txt; then
    echo "FAIL: $1 compiled"; exit 1
  fi
  if ! grep -qF "$2" err.txt; then
    echo "FAIL: $1 said: $(cat err.txt)"; echo "  expected: $2"; exit 1
  fi
}

cat > art/pic.pic <<'PIC'
drawn by tester
[text]
█▓▒░ velmora
 ▄▄▄
[fg]
cccc 7777777
 999
[bg]
0000 0000001
 888
PIC
compile art/pic.pic pic.cpp
"$tools/picture_convert" art/pic.pic art/pic.ans --title pic --date 20261224
"$tools/picture_convert" art/pic.pic art/pic.bin
# The same picture as XBin, written by hand: the header, then packed runs.
{
  printf 'XBIN\032\120\000\002\000\000\004'
  printf '\203\014\333\262\261\260'         # row 1: four shades in light red
  printf '\206\007 velmor'                   # a blank and six letters in light grey
  printf '\000a\027'                        # "a" on blue
  printf '\377 \007\303 \007'               # 64 + 4 blanks to the end of the row
  printf '\000 \007\302\334\211'            # row 2: a blank, three blinking half blocks
  printf '\377 \007\313 \007'               # 64 + 12 blanks
} > art/pic.xb
for kind in ans bin xb; do
  compile "art/pic.$kind" "$kind.cpp"
  # Only the first line, which names the source, may differ.
  tail -n +2 pic.cpp > expected.txt
  tail -n +2 "$kind.cpp" > got.txt
  if ! cmp -s expected.txt got.txt; then
    echo "FAIL: art/pic.$kind compiles to another picture than art/pic.pic"
    diff expected.txt got.txt || true
    exit 1
  fi
done
for kind in ans bin; do
  grep -q "tester" "art/pic.$kind" || { echo "FAIL: the notes' artist is not in art/pic.$kind's SAUCE record"; exit 1; }
done

# Faulty files, one a line: the file, its bytes (as printf's format) and what the step says.
while IFS='|' read -r file bytes expected; do
  printf "$bytes" > "art/$file"
  fails "art/$file" "$expected"
done <<'FAULTS'
bad.ans|AB\033[K|picture Test: art/bad.ans: byte 2: ESC[K is not a sequence these pictures use
tall.ans|\033[26;1HZ|art/tall.ans: byte 7: draws cell (1,26), below the screen's 25 rows
free.ans|X\033[2;60HX|art/free.ans: writes cell (60,2), which must stay free
rows.ans|X\r\nX\r\nX|art/rows.ans: draws on row 3 past its 2 rows
short.ans|X|art/short.ans: writes nothing on row 2
short.xb|XBIN\032\002\000\001\000\000\000A|art/short.xb: byte 11: the image needs 4 bytes and the file holds 1
odd.bin|A|art/odd.bin: byte 0: the last row is cut short (1 of its 160 bytes)
other.gif|A|art/other.gif: a picture must be a .pic, .ans, .bin or .xb file
FAULTS
echo "picture_compiler_test: every kind compiles alike, every fault is named"
