#!/usr/bin/env bash
# The known-answer vectors are part of the checkout: tests/vectors holds every file the tests
# read (the same bytes as the shared copy beside the checkout, where there is one), and
# configuring without them stops with one message that names the folder and the missing files.
set -u
src=${VLM_SOURCE_DIR:?}
vectors=$src/tests/vectors
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
for f in README.md SAMPLE.VLM CODE.BIN CODE.BIN.lzh EXACT.DAT EXACT.DAT.lzh SPACES.TXT \
    SPACES.TXT.lzh TINY.TXT TINY.TXT.lzh WORDS.TXT WORDS.TXT.lzh; do
    [ -s "$vectors/$f" ] || { echo "FAILED: $vectors/$f missing"; failed=1; }
    if [ -f "$src/../shared/vectors/$f" ] && ! cmp -s "$vectors/$f" "$src/../shared/vectors/$f"; then
        echo "FAILED: $f differs from ../shared/vectors/$f"; failed=1
    fi
done

mkdir "$work/none"
cp "$vectors"/* "$work/none/" && rm "$work/none/SAMPLE.VLM" "$work/none/WORDS.TXT.lzh"
cmake -S "$src" -B "$work/build" -G Ninja -DVLM_BENCH=OFF -DVLM_VECTORS_DIR="$work/none" \
    >"$work/out" 2>"$work/err"; status=$?
if [ $status = 0 ]; then
    echo "FAILED: configuring without the vectors succeeded"; failed=1
fi
if [ "$(grep -c 'CMake Error' "$work/err")" != 1 ] ||
    ! grep -q "known-answer vectors are missing" "$work/err" ||
    ! grep -q "SAMPLE.VLM, WORDS.TXT.lzh" "$work/err"; then
    echo "FAILED: not one clear message:"; cat "$work/err"; failed=1
fi
exit $failed
