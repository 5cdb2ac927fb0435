#!/usr/bin/env bash
# The folders of src/ are layers, and a file includes only headers of its own layer or of
# the layers below it. This check fails on any include against that order, on a folder that
# has no place in it, and on a cycle in the include graph between folders. Inside the
# platform, its parts (the subfolders of src/platform) keep an order of their own, and the
# archive layer uses none of them. Given a build folder, it also reads the link lines of
# vlmpack and the benchmarks: they link the platform, container and archive libraries and
# none of the installer's layers.
#
#   layers.sh [SRC_DIR [BUILD_DIR]]   (default: $VLM_SOURCE_DIR/src and $VLM_BINARY_DIR)
set -uo pipefail

# The order, lowest first. Folders on one line are one layer and may not include each other.
LAYERS=(
    "platform"
    "archive containers"
    "ui"
    "display options"
    "config"
    "install"
    "app"
)

# The parts of the platform, lowest first, in the same way. The files at src/platform itself
# are the platform's common ground (streams, memory, the host interface) and its hosts, which
# are built on the parts: they may include any part, and every part may include them.
# The images (sector sources and FAT volumes) know nothing of drives; the DOS layer's drives
# have them as back ends; the terminal shows code page 437, which the DOS layer holds.
PLATFORM_PARTS=(
    "images"
    "dos"
    "terminal"
)
# Includes against the parts' order, each with its reason (none now).
PLATFORM_EXCEPTIONS=()

# The layers that use only the platform's common ground (the files at src/platform itself:
# streams, memory, dates), none of its parts: the archive format and its codec stand apart
# from drives, images and terminals, so that the tools can use them on host files alone.
COMMON_GROUND_ONLY="archive"

# The libraries that vlmpack and the benchmarks may link.
TOOL_LIBRARIES="vlm_platform vlm_containers vlm_archive"
if [ $# -ge 1 ]; then
    src=$1
    build=${2:-}
else
    src=${VLM_SOURCE_DIR:?}/src
    build=${VLM_BINARY_DIR:-}
fi
[ -d "$src" ] || { echo "no source folder $src" >&2; exit 2; }

declare -A rank part_rank exception
for i in "${!LAYERS[@]}"; do
    for folder in ${LAYERS[$i]}; do rank[$folder]=$i; done
done
for i in "${!PLATFORM_PARTS[@]}"; do
    for part in ${PLATFORM_PARTS[$i]}; do part_rank[$part]=$i; done
done
for entry in "${PLATFORM_EXCEPTIONS[@]}"; do exception[$entry]=1; done

bad=0
report() { echo "$*" >&2; bad=1; }

for dir in "$src"/*/; do
    folder=$(basename "$dir")
    [ -n "${rank[$folder]+set}" ] || report "src/$folder has no place in the layer order of $0"
done
for dir in "$src"/platform/*/; do
    [ -d "$dir" ] || continue
    part=$(basename "$dir")
    [ -n "${part_rank[$part]+set}" ] ||
        report "src/platform/$part has no place in the platform's order of $0"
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
                    dir = file; sub(/\/[^\/]*$/, "", dir)
                    header = dir "/" header
                } else {
                    next
                }
                if (quote == "<" && system("test -d \"" src to "\"") != 0) next
                print file, FNR, from, to, header
            }'
}

edges=$(mktemp)
trap 'rm -f "$edges"' EXIT

# The part of the platform a path lies in ("" for the files at src/platform itself).
part_of() {
    local rest=${1#platform/}
    case $rest in */*) echo "${rest%%/*}" ;; *) echo "" ;; esac
}

# check_parts FILE LINE HEADER: an include inside the platform keeps the parts' order.
check_parts() {
    local from to
    from=$(part_of "$1")
    to=$(part_of "$3")
    [ -n "$from" ] && [ -n "$to" ] && [ "$from" != "$to" ] || return 0
    [ -n "${part_rank[$from]+set}" ] && [ -n "${part_rank[$to]+set}" ] || return 0 # reported above
    [ -n "${exception["$1 $3"]+set}" ] && return 0
    if [ "${part_rank[$to]}" -gt "${part_rank[$from]}" ]; then
        report "src/$1:$2: platform/$from includes $3 of platform/$to, a higher part"
    elif [ "${part_rank[$to]}" -eq "${part_rank[$from]}" ]; then
        report "src/$1:$2: platform/$from includes $3 of platform/$to, a part of its own level"
    fi
}

while read -r file line from to header; do
    [ -n "${rank[$from]+set}" ] || continue # reported above
    if [ -z "${rank[$to]+set}" ]; then
        report "src/$file:$line: includes $header of $to, which has no place in the layer order"
        continue
    fi
    if [ "$from" = "$to" ]; then
        [ "$from" = platform ] && check_parts "$file" "$line" "$header"
        continue
    fi
    echo "$from $to" >>"$edges"
    if [ "$to" = platform ] && [[ " $COMMON_GROUND_ONLY " == *" $from "* ]] &&
        [ -n "$(part_of "$header")" ]; then
        report "src/$file:$line: $from includes $header of platform/$(part_of "$header"), a part of the platform beyond its common ground"
    fi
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

# The link lines of the tools, from the build: Ninja's final command for the target, or the
# link.txt of a Makefile build. Every project library on them must be one of TOOL_LIBRARIES.
link_line() {
    local tool=$1 path
    if [ -f "$build/build.ninja" ]; then
        path=$(ninja -C "$build" -t targets all 2>/dev/null |
            sed -n "s/^\(\([^ ]*\/\)\{0,1\}$tool\): .*/\1/p" | head -n 1)
        [ -n "$path" ] && ninja -C "$build" -t commands -s "$path" 2>/dev/null | tail -n 1
    else
        path=$(find "$build" -path "*/CMakeFiles/$tool.dir/link.txt" 2>/dev/null | head -n 1)
        [ -n "$path" ] && cat "$path"
    fi
}

tools_checked=""
if [ -n "$build" ]; then
    [ -d "$build" ] || { echo "no build folder $build" >&2; exit 2; }
    for tool in vlmpack vlmbench baseline_extract; do
        line=$(link_line "$tool")
        if [ -z "$line" ]; then
            [ "$tool" = vlmpack ] && report "no link line of vlmpack in $build"
            continue
        fi
        tools_checked="$tools_checked $tool"
        for library in $(echo "$line" | tr ' ' '\n' | sed -n 's/^\(.*\/\)\{0,1\}lib\(vlm[a-z_]*\)\.a$/\2/p'); do
            case " $TOOL_LIBRARIES " in
            *" $library "*) ;;
            *) report "$tool links lib$library.a, which is none of $TOOL_LIBRARIES" ;;
            esac
        done
    done
fi

if [ "$bad" = 0 ]; then
    echo "layers: every include follows ${LAYERS[*]}; the platform's parts ${PLATFORM_PARTS[*]}"
    [ -n "$tools_checked" ] && echo "layers: the link lines of$tools_checked hold only $TOOL_LIBRARIES"
fi
exit "$bad"
