# The demo's option dialogue as script lines, written once: sourced by the end-to-end tests
# (install_demo, install_images, readme_menu), the terminal test of a whole installation,
# scripts/faults.sh and bench/install_bench.sh. Each function writes script lines for the
# script driver (docs/script-driver.md) on standard output; demo_keys keeps only the input.

# The option questions in the order they are asked (the matrix library costs nothing with
# the built-in tables and is never asked).
demo_questions=("DOS 16-bit compiler" "DOS 32-bit target" "OS/2 compiler" "286 DOS extender"
    "Windows tools" "Runtime sources" "Symbolic debugger" "Container toolkit" "Hypertext manuals")

# The bitmap editor that the Windows tools' settings are given.
demo_bmp='c:\tools\paint.exe'

# demo_opening: the script from the welcome pages to the base directory \velmora taken, the
# part of demo_dialogue before the model menu (for runs that a question stops there).
demo_opening() {
    cat <<EOF
expect Welcome to Velmora C++
key Enter
expect This installation program allows you to control which parts
key Enter
expect Remember: you can exit at any time
key Enter
expect You will now be asked to specify the options
key Enter
expect Select Source Drive
key a
expect Select Destination Drive
key c
expect Enter Base Directory name to install into :
expect \\velmora
key Enter
EOF
}

# demo_dialogue MODEL_KEYS ANSWERS [WORD...]: the script from the welcome pages to the start
# of the installation: source A:, destination C:, the base directory \velmora, the model
# menu keys, then one y or n per question of demo_questions, the selection confirmed, and
# the readme step. The Windows tools bring their settings: the bitmap editor typed
# ($demo_bmp), the icon editor left as the bitmap's, the cursor editor emptied, no automatic
# reopening, the group added. The WORDs:
#   title=VERSION  the title line is checked, with that version text (the demo's disks give
#                  3.00r5; disks without a distribution archive give 3.0x)
#   space          C: is short of room: the space question that follows the first answer is
#                  answered No
#   overwrite      an installation over another: the overwrite question at the first readme
#                  file is answered Yes
#   noreadme       the readme archive is not in the drive at the readme step (and nothing is
#                  said of it there)
demo_dialogue() {
    local models=$1 answers=$2 word title="" space="" overwrite="" readme=1 i
    shift 2
    for word; do
        case $word in
        title=*) title="Velmora C++ V${word#title=} Installation Program" ;;
        space) space=1 ;;
        overwrite) overwrite=1 ;;
        noreadme) readme="" ;;
        *) echo "demo_dialogue: unknown word $word" >&2; return 2 ;;
        esac
    done
    # The title is centred on the frame's top line, in brackets.
    [ -n "$title" ] && echo "expect-at 0 $(((76 - ${#title}) / 2)) [$title]"
    demo_opening
    echo "expect Libraries to Install"
    for ((i = 0; i < ${#models}; i++)); do echo "key ${models:i:1}"; done
    echo "key e"
    for ((i = 0; i < ${#demo_questions[@]}; i++)); do
        echo "expect ${demo_questions[i]} ?"
        echo "key ${answers:i:1}"
        if [ "$i" = 0 ] && [ -n "$space" ]; then
            printf 'expect Insufficient free disk space\nexpect Reselect ?\nkey n\n'
        fi
        if [ "$i" = 4 ] && [ "${answers:i:1}" = y ]; then
            cat <<EOF
expect Location of editor to be used for bitmaps, (.bmp files) :
expect c:\\windev\\sdkpaint.exe
key C-End
type $demo_bmp
key Enter
expect Location of editor to be used for icons, (.ico files) :
expect $demo_bmp
key Enter
expect Location of editor to be used for cursors, (.cur files) :
key C-End
key Enter
expect Load last file automatically
key n
expect Update Windows Program Manager
key y
EOF
        fi
    done
    echo "expect with selected installation ?"
    echo "key y"
    if [ -n "$overwrite" ]; then
        printf 'expect File exists. Do you want to\nexpect overwrite existing files ?\n'
        printf 'snapshot overwrite question\nkey y\n'
    fi
    [ -n "$readme" ] && echo "expect Readme files installed. Press"
    cat <<EOF
expect any key to commence installation
snapshot readme step
key Enter
EOF
}

# demo_next_disk N [SNAPSHOT]: at the prompt for the next disk, a snapshot SNAPSHOT when
# given, then disk N in the drive and on.
demo_next_disk() {
    echo "expect Insert next disk"
    echo "expect in source drive and press a key"
    [ -n "${2:-}" ] && echo "snapshot $2"
    echo "disk $1"
    echo "key Enter"
}

# demo_complete [KB]: the completion text (with the installed total KB, when given), then
# Escape.
demo_complete() {
    echo "expect Installation complete. Press"
    echo "expect Escape to exit to system"
    [ -n "${1:-}" ] && echo "expect-at 15 43 $1"
    echo "snapshot complete"
    echo "key Esc"
}

# demo_keys: the script on standard input with its input lines alone (keys, typing and disk
# changes; no expectation or snapshot), for runs that a fault may stop anywhere.
demo_keys() {
    grep -E '^(key|type|disk) '
}

# demo_install_keys [ask_space] [overwrite]: the whole installation of the demo as keys
# alone: every option, all models, the Windows tools with their settings, disks 1 to 3,
# Escape at the end. ask_space answers No to the space question of a small C:; overwrite
# answers Yes to the overwrite question of a second installation.
demo_install_keys() {
    local words=()
    [ -n "${1:-}" ] && words+=(space)
    [ "${2:-}" = overwrite ] && words+=(overwrite)
    {
        demo_dialogue a yyyyyyyyy "${words[@]}"
        demo_next_disk 2
        demo_next_disk 3
        demo_complete
    } | demo_keys
}

# demo_fault_script [ask_space]: the same for a run that a fault may stop anywhere: Escape
# and Yes end it from any wait (a fatal error ends at the Escape). The screen is kept at
# every wait, where a fatal error or a question shows its message, and at the end.
demo_fault_script() {
    demo_install_keys "$@" | sed '/^key\|^type/i snapshot'
    for _ in $(seq 10); do printf 'snapshot\nkey Esc\nsnapshot\nkey y\n'; done
    for _ in $(seq 30); do printf 'key Esc\nkey y\n'; done
    echo "snapshot final"
}
