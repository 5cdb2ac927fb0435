#!/usr/bin/env bash
# The layer check itself: run on a small tree with one folder per layer, each file including
# the layer below, and on a copy of the real src/, each time with one include planted. An
# include against the order, a folder the order does not place and a cycle make it fail
# with the offending line named; includes in comments do not count.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
check="$here/layers.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The small tree: every folder has a.h; a.cpp includes its own a.h and the layer below.
base="$work/base"
below() {
    case $1 in
    containers) echo platform ;;
    ui) echo containers ;;
    display | options) echo ui ;;
    config) echo "display options" ;;
    install) echo config ;;
    app) echo install ;;
    esac
}
for folder in platform containers ui display options config install app; do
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

# name | tree (base or src) | planted file | its text (\n for a new line) | exit status | message
cases=(
    "clean tree|base|||0|layers: every include follows"
    "quoted include upward|base|ui/up.cpp|#include \"app/a.h\"|1|src/ui/up.cpp:1: ui includes app/a.h of app, a higher layer"
    "angle include upward|base|install/up.h|#pragma once\n#include <app/a.h>|1|src/install/up.h:2: install includes app/a.h of app, a higher layer"
    "indented include upward|base|platform/up.cpp|  #  include \"containers/a.h\"|1|platform includes containers/a.h of containers, a higher layer"
    "same layer|base|display/side.cpp|#include \"options/a.h\"|1|display includes options/a.h of options, a folder of its own layer"
    "folder without a place|base|program/a.h|#pragma once|1|src/program has no place in the layer order"
    "include of a folder without a place|base|ui/x.cpp|#include \"program/a.h\"|1|src/ui/x.cpp:1: includes program/a.h of program, which has no place in the layer order"
    "cycle|base|ui/up.cpp|#include \"app/a.h\"|1|the include graph between folders has a cycle"
    "line comment|base|ui/c.cpp|// #include \"app/a.h\"|0|layers: every include follows"
    "block comment|base|ui/c.cpp|/* one\n#include \"app/a.h\"\n*/ #include \"ui/a.h\"|0|layers: every include follows"
    "real tree, include upward|src|platform/planted_up.cpp|#include \"app/entry.h\"|1|src/platform/planted_up.cpp:1: platform includes app/entry.h of app, a higher layer"
)

failed=0
for entry in "${cases[@]}"; do
    IFS='|' read -r name tree file text status message <<<"$entry"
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
    output=$(bash "$check" "$work/src" 2>&1)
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
