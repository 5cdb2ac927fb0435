#!/usr/bin/env bash
# The end-to-end scripts share one library: every tests/e2e/*.sh sources
# tests/e2e/lib/common.bash. The demo's option dialogue is written once, in
# tests/e2e/lib/demo_keys.bash: no other script of the tree (tests, scripts, bench) holds a
# text of its pages, which a script that writes the dialogue out for itself would.
set -uo pipefail
src=${VLM_SOURCE_DIR:?}
bad=0

for script in "$src"/tests/e2e/*.sh; do
    grep -qE '^\. "\$\(dirname "\$\{BASH_SOURCE\[0\]\}"\)/lib/common\.bash"$' "$script" ||
        { echo "${script#"$src"/} does not source lib/common.bash"; bad=1; }
done

# Texts of the dialogue's pages that only a whole dialogue needs.
pages=("You will now be asked to specify the options" "Select Source Drive"
    "Select Destination Drive" "Libraries to Install" "with selected installation ?")
library=tests/e2e/lib/demo_keys.bash
while IFS= read -r -d '' file; do
    rel=${file#"$src"/}
    [ "$rel" = "$library" ] || [ "$rel" = tests/checks/e2e_library.sh ] && continue
    for text in "${pages[@]}"; do
        if grep -qF -- "$text" "$file"; then
            echo "$rel writes the demo's dialogue (\"$text\"): use $library"
            bad=1
            break
        fi
    done
done < <(find "$src/tests" "$src/scripts" "$src/bench" -type f \( -name '*.sh' -o -name '*.bash' \) -print0)

[ $bad = 0 ] && echo "e2e_library: every end-to-end script on lib/common.bash, the demo's dialogue in $library alone"
exit $bad
