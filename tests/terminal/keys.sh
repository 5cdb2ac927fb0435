# Keys, Ctrl-C and mouse reports typed into a real terminal reach the program as the BIOS
# key words and mouse driver states of a PC.
. "$(dirname "$0")/tmux_helpers.bash"

start 80 25 TERM=$TERM256
wait_for "VLMSETUP key test"

# tmux key name, expected key word
while read -r name word; do
    T send-keys -t main "$name"
    expect_last "key $word"
done <<'KEYS'
Up 4800
Down 5000
Left 4B00
Right 4D00
Home 4700
End 4F00
PPage 4900
NPage 5100
IC 5200
DC 5300
C-Left 7300
C-Right 7400
C-Home 7700
C-End 7500
C-PPage 8400
C-NPage 7600
F1 3B00
F2 3C00
F3 3D00
F4 3E00
F5 3F00
F6 4000
F7 4100
F8 4200
F9 4300
F10 4400
Enter 1C0D
Tab 0F09
BSpace 0E08
a 1E61
Z 2C5A
5 0635
KEYS

# A lone Escape is a key of its own once 50 ms pass without more bytes.
T send-keys -t main Escape
expect_last "key 011B"
# Escape sequences written by hand in the xterm and Linux-console forms.
T send-keys -t main -l $'\e[1;5D'
expect_last "key 7300"
T send-keys -t main -l $'\e[[A'
expect_last "key 3B00"
T send-keys -t main -l $'\eOQ'
expect_last "key 3C00"
# Code page 437 characters typed as Unicode.
T send-keys -t main -l 'é'
expect_last "key 0082"

# Ctrl-C is Ctrl-Break: the break handler runs and the program goes on.
T send-keys -t main C-c
expect_last "break"
T send-keys -t main x
expect_last "key 2D78"

# F12 changes disks and is not passed on.
T send-keys -t main F12 y
expect_last "key 1579"
pane | grep -q "key 8600" && fail "F12 reached the program"

# SGR mouse reports: left press at cell (row 3, column 10), drag, release.
T send-keys -t main -l $'\e[<0;11;4M'
expect_last "mouse b=1 x=80 y=24"
pane | grep -qF "handler x=80 y=24" || fail "the left-press handler was not called"
T send-keys -t main -l $'\e[<32;13;6M'
expect_last "mouse b=1 x=96 y=40"
T send-keys -t main -l $'\e[<0;13;6m'
expect_last "mouse b=0 x=96 y=40"
# Right and middle buttons.
T send-keys -t main -l $'\e[<2;1;1M'
expect_last "mouse b=2 x=0 y=0"
T send-keys -t main -l $'\e[<2;1;1m\e[<1;80;25M'
expect_last "mouse b=4 x=632 y=192"
T send-keys -t main -l $'\e[<1;80;25m'
expect_last "mouse b=0 x=632 y=192"

T send-keys -t main q
[ "$(wait_exit)" = 0 ] || fail "exit status $(cat "$WORK/status")"
echo "keys: all key words and mouse reports arrived"
