# Shared by the terminal tests: runs vlmsetup (or a test stage of vlmsetup-stages) in a
# private tmux server and looks at its pane.
# Sourced, not run; the tests skip (exit 77) when tmux cannot be had.

set -u
# Characters, not bytes, in the checks of pane text.
export LC_ALL=C.UTF-8
# The Python helpers of the tests leave no compiled copies in the source tree.
export PYTHONDONTWRITEBYTECODE=1

if ! command -v tmux >/dev/null 2>&1; then
    if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1; then
        apt-get install -y tmux >/dev/null 2>&1 || true
    fi
fi
if ! command -v tmux >/dev/null 2>&1; then
    echo "skipped: tmux is not installed (apt-get install tmux)"
    exit 77
fi
: "${VLMSETUP_BIN:?VLMSETUP_BIN must name the vlmsetup binary}"

unset TMUX # a private server, even when the tests run inside tmux
WORK=$(mktemp -d)
# Each server has a socket of its own in $WORK, used once: a new server never meets one
# that is still ending (its client would see "server exited unexpectedly"), and nothing is
# left under /tmp/tmux-UID. A socket's path has room for 107 bytes.
if [ "$(printf '%s' "$WORK" | wc -c)" -gt 95 ]; then
    rm -rf "$WORK"
    echo "skipped: TMPDIR is too long a path for a tmux socket in it ($TMPDIR)"
    exit 77
fi
SERVERS=0
SOCKET=$WORK/tmux-0
T() { tmux -S "$SOCKET" -f /dev/null "$@"; }

# gone PID: the process has ended (a zombie that nobody reaps has ended too).
gone() {
    kill -0 "$1" 2>/dev/null || return 0
    [ "$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -c1)" = Z ]
}

# stop_server: ends the current server, waits until its process has gone and takes a fresh
# socket for the next start.
stop_server() {
    local pid i=0
    pid=$(T display-message -p '#{pid}' 2>/dev/null) || pid=
    T kill-server >/dev/null 2>&1 || true
    if [ -n "$pid" ]; then
        while ! gone "$pid" && [ $i -lt 200 ]; do
            sleep 0.05
            i=$((i + 1))
        done
        gone "$pid" || { echo "FAIL: the tmux server $pid did not end"; return 1; }
    fi
    rm -f "$SOCKET"
    SERVERS=$((SERVERS + 1))
    SOCKET=$WORK/tmux-$SERVERS
}
cleanup() {
    stop_server || true
    rm -rf "$WORK"
}
trap cleanup EXIT

# A terminal type with 256 colours that this machine's terminfo knows.
TERM256=tmux-256color
infocmp "$TERM256" >/dev/null 2>&1 || TERM256=xterm-256color

fail() {
    echo "FAIL: $*"
    echo "--- pane ---"
    T capture-pane -p -t main 2>/dev/null || true
    exit 1
}

# quoted WORD...: each word in single quotes for sh, with a blank before it.
quoted() {
    local word
    for word; do printf " '%s'" "${word//\'/\'\\\'\'}"; done
}

# start COLS ROWS ENV...: runs the key test stage of vlmsetup-stages (STAGE names another)
# in a new session of that size, on a new server (the one before, if any, ended first). The
# wrapper records `stty -g` before and after, the program's pid and its exit status.
# LAUNCH, when set, is put before the program (LAUNCH=setsid: a session of its own).
start() {
    local cols=$1 rows=$2
    shift 2
    stop_server || exit 1
    rm -f "$WORK/before" "$WORK/after" "$WORK/status" "$WORK/pid"
    cat >"$WORK/program.sh" <<SCRIPT
echo \$\$ >$(quoted "$WORK/pid")
exec ${LAUNCH:-} env$(quoted "$@") VLMSETUP_TEST_STAGE=\${STAGE:-keys}$(quoted "${VLMSETUP_STAGES_BIN:?}")
SCRIPT
    cat >"$WORK/run.sh" <<SCRIPT
stty -g >$(quoted "$WORK/before")
sh$(quoted "$WORK/program.sh")
echo \$? >$(quoted "$WORK/status")
stty -g >$(quoted "$WORK/after")
echo "AFTER-EXIT"
sleep 600
SCRIPT
    T new-session -d -s main -x "$cols" -y "$rows" sh "$WORK/run.sh"
}

pane() { T capture-pane -p -t main; }
pane_escapes() { T capture-pane -e -p -t main; }

# wait_for TEXT [SECONDS]: until the pane shows TEXT.
wait_for() {
    local text=$1 limit=${2:-10} i=0
    while [ $i -lt $((limit * 20)) ]; do
        if pane | grep -qF -- "$text"; then return 0; fi
        sleep 0.05
        i=$((i + 1))
    done
    fail "the pane never showed \"$text\""
}

# wait_exit [SECONDS]: until the program has ended; prints its exit status.
wait_exit() {
    local limit=${1:-10} i=0
    while [ ! -s "$WORK/after" ] && [ $i -lt $((limit * 20)) ]; do
        sleep 0.05
        i=$((i + 1))
    done
    [ -s "$WORK/after" ] || fail "the program did not end"
    cat "$WORK/status"
}

program_pid() {
    local i=0
    while [ ! -s "$WORK/pid" ] && [ $i -lt 100 ]; do sleep 0.05; i=$((i + 1)); done
    cat "$WORK/pid"
}

# The "last:" line of the key test stage.
last_event() { pane | sed -n '14p' | sed 's/^last: *//; s/ *$//'; }

# expect_last TEXT: the stage's last event becomes TEXT.
expect_last() {
    local want=$1 i=0
    while [ $i -lt 100 ]; do
        [ "$(last_event)" = "$want" ] && return 0
        sleep 0.02
        i=$((i + 1))
    done
    fail "last event is \"$(last_event)\", expected \"$want\""
}
