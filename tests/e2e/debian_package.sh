#!/usr/bin/env bash
# cpack -G DEB makes a Debian package of both programs, their manual pages and the documents
# the pages point to, with the libraries they need as dependencies (from dpkg-shlibdeps) and
# mtools and dosfstools, which floppy images need, recommended; unpacked into a scratch root
# with dpkg -x, both programs run from there.
. "$(dirname "${BASH_SOURCE[0]}")/lib/common.bash"
need_vlmsetup
need_vlmpack
build=${VLM_BINARY_DIR:?}
for tool in cpack dpkg-deb dpkg; do
    command -v $tool >/dev/null || { echo "$tool not installed: no package made"; exit 77; }
done

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$WORK/pkg" >"$WORK/out" 2>&1 ||
    fail "cpack -G DEB"
debs=("$WORK"/pkg/*.deb)
check '[ ${#debs[@]} = 1 ] && [ -f "${debs[0]}" ]'
deb=${debs[0]}
check '[ "$(dpkg-deb -f "$deb" Package)" = vlmsetup ]'
check 'dpkg-deb -f "$deb" Version | grep -Eqx "[0-9]+\.[0-9]+\.[0-9]+"'
check '[ "$(dpkg-deb -f "$deb" Recommends)" = "mtools, dosfstools" ]'
if command -v dpkg-shlibdeps >/dev/null; then
    depends=$(dpkg-deb -f "$deb" Depends)
    for lib in libc6 libstdc++6 libncursesw6; do
        check 'grep -q "\b$lib\b" <<<"$depends" # $lib'
    done
fi
# Everything under /usr, nothing of the build tree.
check '[ -z "$(dpkg-deb -c "$deb" | awk "{print \$6}" | grep -v "^\./usr/")" ]'

dpkg -x "$deb" "$WORK/root" || fail "dpkg -x"
root=$WORK/root/usr
for prog in vlmsetup vlmpack; do
    "$root/bin/$prog" --version >"$WORK/out" 2>"$WORK/err" </dev/null; status=$?
    check '[ $status = 0 ] && grep -Eqx "$prog [0-9]+\.[0-9]+\.[0-9]+" "$WORK/out" # $prog'
    check '[ -f "$root/share/man/man1/$prog.1" ]'
done
for doc in README.md MANIFEST.md vlmpack-build.md script-driver.md; do
    check '[ -s "$root/share/doc/vlmsetup/$doc" ] # $doc'
done
check 'cmp -s "$root/share/doc/vlmsetup/MANIFEST.md" "${VLM_SOURCE_DIR:?}/tools/vlmpack/MANIFEST.md"'
check '"$root/bin/vlmpack" --help | grep -q "^usage: vlmpack build"'
exit $failed
