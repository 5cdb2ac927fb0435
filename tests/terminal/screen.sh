# The 80 x 25 page on a real terminal: code page 437 glyphs, VGA colours in 256-colour,
# 8-colour and monochrome terminals, the page at the top-left of a larger terminal, the
# request to enlarge a small one, and the hardware cursor.
. "$(dirname "$0")/tmux_helpers.bash"

row() { pane | sed -n "$(($1 + 1))p"; }
row_escapes() { pane_escapes | sed -n "$(($1 + 1))p"; }
contains() { case "$1" in *"$2"*) return 0 ;; esac; return 1; }

BOX_TOP="  ╔$(printf '═%.0s' $(seq 47))╗"
GLYPHS="☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼ ⌂░▒▓█√■─│┌"

for size in "80 25" "100 30"; do
    start $size TERM=$TERM256
    wait_for "VLMSETUP key test"
    [ "$(row 0)" = "  VLMSETUP key test" ] || fail "$size: title row \"$(row 0)\""
    [ "$(row 2)" = "$BOX_TOP" ] || fail "$size: box top \"$(row 2)\""
    [ "$(row 3)" = "  ║ Keys and mouse arrive below.                  ║" ] ||
        fail "$size: box row \"$(row 3)\""
    [ "$(row 11)" = "$GLYPHS" ] || fail "$size: glyph row \"$(row 11)\""
    contains "$(row 24)" "mode 3" || fail "$size: colour terminal without mode 3"
    # VGA colours from the 256-colour palette: white on blue title, yellow on blue box.
    contains "$(row_escapes 0)" $'\e[38;5;231m\e[48;5;19m  VLMSETUP key test' ||
        fail "$size: title colours: $(row_escapes 0 | cat -v)"
    contains "$(row_escapes 2)" $'\e[38;5;227m\e[48;5;19m╔' || fail "$size: box colours"
    bar=$(row_escapes 8)
    for cell in "48;5;19m1" "48;5;34m2" "48;5;37m3" "48;5;124m4" "48;5;130m6" "48;5;248m7" \
        "48;5;240m8" "48;5;63m9" "48;5;227mE"; do
        contains "$bar" "$cell" || fail "$size: background bar lacks $cell: $(echo "$bar" | cat -v)"
    done
    # The hardware cursor stands where the program put it, and hides when its shape says so.
    [ "$(T display -p -t main '#{cursor_x} #{cursor_y} #{cursor_flag}')" = "6 13 1" ] ||
        fail "$size: cursor $(T display -p -t main '#{cursor_x} #{cursor_y} #{cursor_flag}')"
    T send-keys -t main h
    expect_last "key 2368"
    sleep 0.1
    [ "$(T display -p -t main '#{cursor_flag}')" = 0 ] || fail "$size: the cursor did not hide"
done
# Nothing is drawn beyond the page of a larger terminal.
pane | while IFS= read -r line; do
    [ "${#line}" -le 80 ] || fail "cells drawn right of column 79: $line"
done || exit 1

# Eight colours: BIOS colour order mapped onto the ANSI order (blue 1 is ANSI 4, red 4 is
# ANSI 1, brown 6 is ANSI 3).
start 80 25 TERM=screen
wait_for "VLMSETUP key test"
bar=$(row_escapes 8)
for cell in "44m1" "42m2" "46m3" "41m4" "45m5" "43m6" "47m7"; do
    contains "$bar" "$cell" || fail "8 colours: background bar lacks $cell: $(echo "$bar" | cat -v)"
done

# NO_COLOR and a terminal without colours make the video mode 7 (reverse video for 0x70).
for setting in "TERM=$TERM256 NO_COLOR=1" "TERM=vt100"; do
    start 80 25 $setting
    wait_for "VLMSETUP key test"
    contains "$(row 24)" "mode 7" || fail "$setting: not mode 7: $(row 24)"
    contains "$(row_escapes 24)" $'\e[7m VLMSETUP_TEST_STAGE' ||
        fail "$setting: bottom line not in reverse video: $(row_escapes 24 | cat -v)"
    pane_escapes | grep -q '38;5' && fail "$setting: colours on a monochrome screen"
done

# A smaller terminal gets a request to enlarge it; the page follows the resize.
start 70 20 TERM=$TERM256
wait_for "Please enlarge the terminal to at least 80 x 25"
T resize-window -t main -x 80 -y 25
wait_for "VLMSETUP key test"
[ "$(row 2)" = "$BOX_TOP" ] || fail "after the resize: box top \"$(row 2)\""
T send-keys -t main q
[ "$(wait_exit)" = 0 ] || fail "exit status after the resize"

echo "screen: glyphs, colours, monochrome, placement, size request and cursor as expected"
