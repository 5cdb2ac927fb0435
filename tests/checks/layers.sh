#!/usr/bin/env bash
# The folders of src/ are layers, and a file includes only headers of its own layer or of
# the layers below it. This check fails on any include against that order, on a folder that
# has no place in it, and on a cycle in the include graph between folders.
#
#   layers.sh [SRC_DIR]     (default: $VLM_SOURCE_DIR/src)
set -uo pipefail

# The order, lowest first. Folders on one line are one layer and may not include each other.
LAYERS=(
    "platform"
    "containers"
    "ui"
    "display options"
    "config"
    "install"
    "app"
)

src=${1:-${VLM_SOURCE_DIR:?}/src}
[ -d "$src" ] || { echo "no source folder $src" >&2; exit 2; }

declare -A rank
for i in "${!LAYERS[@]}"; do
    for folder in ${LAYERS[$i]}; do rank[$folder]=$i; done
done

bad=0
report() { echo "$*" >&2; bad=1; }

for dir in "$src"/*/; do
    folder=$(basename "$dir")
    [ -n "${rank[$folder]+set}" ] || report "src/$folder has no place in the layer order of $0"
done

# Every include naming a folder of src/, as "FILE LINE FROM TO HEADER". Quoted includes
# without a folder are of the including file's own folder; angle includes count when
# their first component is a folder of src/ (<sys/stat.h> is not).
includes() {
    find "$src" -mindepth 2 -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z |
        xargs -0 -r awk -v src="$src/" '
            FNR == 1 {
                file = substr(FILENAME, length(src) + 1)
                from = file; sub(/\/.*/, "", from)
                inComment = 0
            }
            {
                line = $0
                if (inComment) {
                    if (line !~ /\*\//) next
                    sub(/.*\*\//, "", line); inComment = 0
                }
                gsub(/\/\*.*\*\//, "", line)
                if (line ~ /\/\*/) { sub(/\/\*.*/, "", line); inComment = 1 }
                if (line !~ /^[ \t]*#[ \t]*include[ \t]*["<]/) next
                header = line
                sub(/^[ \t]*#[ \t]*include[ \t]*/, "", header)
                quote = substr(header, 1, 1)
                header = substr(header, 2)
                sub(quote == "<" ? ">.*" : "\".*", "", header)
                if (header ~ /\//) {
                    to = header; sub(/\/.*/, "", to)
                } else if (quote == "\"") {
                    to = from
                } else {
                    next
                }
                if (quote == "<" && system("test -d \"" src to "\"") != 0) next
                print file, FNR, from, to, header
            }'
}

edges=$(mktemp)
trap 'rm -f "$edges"' EXIT

while read -r file line from to header; do
    [ -n "${rank[$from]+set}" ] || continue # reported above
    if [ -z "${rank[$to]+set}" ]; then
        report "src/$file:$line: includes $header of $to, which has no place in the layer order"
        continue
    fi
    [ "$from" = "$to" ] && continue
    echo "$from $to" >>"$edges"
    if [ "${rank[$to]}" -gt "${rank[$from]}" ]; then
        report "src/$file:$line: $from includes $header of $to, a higher layer"
    elif [ "${rank[$to]}" -eq "${rank[$from]}" ]; then
        report "src/$file:$line: $from includes $header of $to, a folder of its own layer"
    fi
done < <(includes)

# The folder graph itself, whatever the order says: tsort names any loop in it.
if ! loops=$(sort -u "$edges" | tsort 2>&1 >/dev/null); then
    # tsort names each loop it breaks, one folder a line after a heading line.
    while read -r cycle; do
        report "the include graph between folders has a cycle: $cycle"
    done < <(echo "$loops" | awk '
        /input contains a loop/ { if (cycle != "") print cycle; cycle = ""; next }
        { sub(/^tsort: /, ""); cycle = cycle == "" ? $0 : cycle " -> " $0 }
        END { if (cycle != "") print cycle }')
fi

[ "$bad" = 0 ] && echo "layers: every include follows ${LAYERS[*]}"
exit "$bad"
