#!/usr/bin/env bash
# The layer check itself: run on a small tree with one folder per layer and one subfolder
# per part of the platform, each file including the level below, and on a copy of the real
# src/, each time with one include planted; and on the link lines of small made-up builds
# and of the real one. An include against the order, a folder or part the order does not
# place, a cycle and a tool linking an installer library make it fail with the offending
# line named; includes in comments do not count.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
check="$here/layers.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The small tree: every folder has a.h; a.cpp includes its own a.h and the layer below. The
# platform's parts do the same among themselves, and the files at src/platform include them.
base="$work/base"
below() {
    case $1 in
    archive | containers) echo platform ;;
    ui) echo "archive containers" ;;
    display | options) echo ui ;;
    config) echo "display options" ;;
    install) echo config ;;
    app) echo install ;;
    platform) echo "platform/dos platform/images platform/terminal" ;;
    platform/terminal) echo "platform/dos platform" ;;
    platform/dos) echo "platform/images platform" ;;
    platform/images) echo platform ;;
    esac
}
for folder in platform platform/dos platform/images platform/terminal archive containers ui \
    display options config install app; do
    mkdir -p "$base/$folder"
    echo "#pragma once" >"$base/$folder/a.h"
    {
        echo "#include \"$folder/a.h\""
        echo "#include \"a.h\""
        echo "#include <cstdio>"
        echo "#include <sys/stat.h>"
        for lower in $(below "$folder"); do echo "#include \"$lower/a.h\""; done
    } >"$base/$folder/a.cpp"
done

# Made-up builds: the link line of vlmpack (and of vlmbench) as Ninja or a Makefile build
# holds it, with the project libraries named.
ninja_build() { # FOLDER LIBRARIES...
    mkdir -p "$1"
    local dir=$1
    shift
    {
        echo "rule CXX_EXECUTABLE_LINKER__vlmpack_Debug"
        echo "  command = c++ \$in -o \$out \$LINK_LIBRARIES"
        echo "build vlmpack: CXX_EXECUTABLE_LINKER__vlmpack_Debug main.o"
        echo "  LINK_LIBRARIES = $*  -lncursesw"
    } >"$dir/build.ninja"
}
make_build() { # FOLDER TOOL LIBRARIES...
    mkdir -p "$1/CMakeFiles/vlmpack.dir" "$1/bench/CMakeFiles/$2.dir"
    echo "/usr/bin/c++ main.o -o vlmpack libvlm_archive.a libvlm_platform.a" \
        >"$1/CMakeFiles/vlmpack.dir/link.txt"
    local dir=$1 tool=$2
    shift 2
    echo "/usr/bin/c++ main.o -o $tool $*" >"$dir/bench/CMakeFiles/$tool.dir/link.txt"
}
ninja_build "$work/ninja-clean" libvlm_archive.a libvlm_containers.a libvlm_platform.a
ninja_build "$work/ninja-ui" libvlm_archive.a libvlm_ui.a libvlm_platform.a
make_build "$work/make-options" vlmbench libvlm_archive.a ../lib/libvlm_options.a libvlm_platform.a
mkdir -p "$work/no-tools"

# name | tree (base or src) | build (a made-up one, real, or none) | planted file | its text
# (\n for a new line) | exit status | message
cases=(
    "clean tree|base||||0|layers: every include follows"
    "quoted include upward|base||ui/up.cpp|#include \"app/a.h\"|1|src/ui/up.cpp:1: ui includes app/a.h of app, a higher layer"
    "angle include upward|base||install/up.h|#pragma once\n#include <app/a.h>|1|src/install/up.h:2: install includes app/a.h of app, a higher layer"
    "indented include upward|base||platform/up.cpp|  #  include \"containers/a.h\"|1|platform includes containers/a.h of containers, a higher layer"
    "from a part of the platform upward|base||platform/images/up.cpp|#include \"archive/a.h\"|1|src/platform/images/up.cpp:1: platform includes archive/a.h of archive, a higher layer"
    "same layer|base||display/side.cpp|#include \"options/a.h\"|1|display includes options/a.h of options, a folder of its own layer"
    "archive and containers|base||archive/side.cpp|#include \"containers/a.h\"|1|archive includes containers/a.h of containers, a folder of its own layer"
    "folder without a place|base||program/a.h|#pragma once|1|src/program has no place in the layer order"
    "include of a folder without a place|base||ui/x.cpp|#include \"program/a.h\"|1|src/ui/x.cpp:1: includes program/a.h of program, which has no place in the layer order"
    "cycle|base||ui/up.cpp|#include \"app/a.h\"|1|the include graph between folders has a cycle"
    "line comment|base||ui/c.cpp|// #include \"app/a.h\"|0|layers: every include follows"
    "block comment|base||ui/c.cpp|/* one\n#include \"app/a.h\"\n*/ #include \"ui/a.h\"|0|layers: every include follows"
    "platform part upward|base||platform/dos/up.cpp|#include \"platform/terminal/a.h\"|1|src/platform/dos/up.cpp:1: platform/dos includes platform/terminal/a.h of platform/terminal, a higher part"
    "platform part two parts up|base||platform/images/x.h|#include \"platform/terminal/a.h\"|1|platform/images includes platform/terminal/a.h of platform/terminal, a higher part"
    "the images part below the drives|base||platform/images/x.h|#include \"platform/dos/a.h\"|1|platform/images includes platform/dos/a.h of platform/dos, a higher part"
    "platform part without a place|base||platform/sound/a.h|#pragma once|1|src/platform/sound has no place in the platform's order"
    "archive on a part of the platform|base||archive/x.cpp|#include \"platform/dos/a.h\"|1|src/archive/x.cpp:1: archive includes platform/dos/a.h of platform/dos, a part of the platform beyond its common ground"
    "containers on a part of the platform|base||containers/x.cpp|#include \"platform/dos/a.h\"|0|layers: every include follows"
    "tools link clean|base|ninja-clean|||0|layers: the link lines of vlmpack hold only"
    "vlmpack links an installer layer|base|ninja-ui|||1|vlmpack links libvlm_ui.a, which is none of"
    "vlmbench links an installer layer|base|make-options|||1|vlmbench links libvlm_options.a, which is none of"
    "a build without vlmpack|base|no-tools|||1|no link line of vlmpack in"
    "real tree, include upward|src||platform/planted_up.cpp|#include \"app/entry.h\"|1|src/platform/planted_up.cpp:1: platform includes app/entry.h of app, a higher layer"
    "real tree, archive upward|src||archive/planted_up.cpp|#include \"options/option_table.h\"|1|src/archive/planted_up.cpp:1: archive includes options/option_table.h of options, a higher layer"
    "real tree, display upward|src||display/planted_up.h|#include \"install/extract.h\"|1|src/display/planted_up.h:1: display includes install/extract.h of install, a higher layer"
    "real tree, archive on the DOS services|src||archive/planted.cpp|#include \"platform/dos/dos.h\"|1|src/archive/planted.cpp:1: archive includes platform/dos/dos.h of platform/dos, a part of the platform beyond its common ground"
    "real tree, platform part upward|src||platform/dos/planted_up.cpp|#include \"platform/terminal/terminal_input.h\"|1|platform/dos includes platform/terminal/terminal_input.h of platform/terminal, a higher part"
)
if [ -n "${VLM_BINARY_DIR:-}" ]; then
    cases+=("real tree and build|src|real|||0|layers: the link lines of vlmpack")
fi

failed=0
for entry in "${cases[@]}"; do
    IFS='|' read -r name tree build file text status message <<<"$entry"
    rm -rf "$work/src"
    if [ "$tree" = base ]; then
        cp -r "$base" "$work/src"
    else
        cp -r "${VLM_SOURCE_DIR:?}/src" "$work/src"
    fi
    if [ -n "$file" ]; then
        mkdir -p "$(dirname "$work/src/$file")"
        printf '%b\n' "$text" >"$work/src/$file"
    fi
    case $build in
    "") args=("$work/src") ;;
    real) args=("$work/src" "$VLM_BINARY_DIR") ;;
    *) args=("$work/src" "$work/$build") ;;
    esac
    output=$(bash "$check" "${args[@]}" 2>&1)
    got=$?
    # The check names files relative to the tree it was given.
    output=${output//"$work/"/}
    if [ "$got" != "$status" ] || [[ "$output" != *"$message"* ]]; then
        echo "FAIL $name: exit $got (wanted $status), output:" >&2
        echo "$output" | sed 's/^/    /' >&2
        echo "  wanted a line with: $message" >&2
        failed=1
    fi
done
[ "$failed" = 0 ] && echo "layer check: ${#cases[@]} cases"
exit "$failed"
