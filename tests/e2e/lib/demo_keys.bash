# The whole installation of the demo as keys alone, for runs that a fault may stop anywhere
# (no expectations, so that the script goes on): sourced by scripts/faults.sh and the
# end-to-end tests that need it.

# demo_install_keys [ask_space] [overwrite]: every option, all models, the Windows tools
# with their settings, disks 1 to 3, Escape at the end. ask_space answers No to the space
# question of a small C:; overwrite answers Yes to the overwrite question of a second
# installation.
demo_install_keys() {
  local ask_space=${1:-} q
  printf 'key Enter\nkey Enter\nkey Enter\nkey Enter\nkey a\nkey c\nkey Enter\nkey a\nkey e\n'
  for q in 1 2 3 4 5 6 7 8 9; do
    echo "key y"
    [ "$q" = 1 ] && [ -n "$ask_space" ] && echo "key n"
    [ "$q" = 5 ] && printf 'key C-End\ntype c:\\tools\\paint.exe\nkey Enter\nkey Enter\nkey C-End\nkey Enter\nkey n\nkey y\n'
  done
  echo "key y"
  [ "${2:-}" = overwrite ] && echo "key y"
  printf 'key Enter\ndisk 2\nkey Enter\ndisk 3\nkey Enter\nkey Esc\n'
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
