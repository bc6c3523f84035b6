# The scratch folder of a test script and its teardown, for every script of
# tests/e2e and tests/windows: source it, then
#
#   make_scratch VARIABLE NAME [RUNTIME]
#
# makes a new folder keyseq-NAME.XXXXXX in TMPDIR, names it in VARIABLE,
# and tears everything down when the script exits (a trap on EXIT, so
# whatever ends the script). RUNTIME, where given, makes a folder
# `runtime` in it for XDG_RUNTIME_DIR: `runtime` exports it where the
# caller's environment has none (Qt would otherwise make one in TMPDIR),
# `own-runtime` always (a script whose sockets must be its own).
#
# The teardown, in this order: kills the processes whose pids the script
# appended to `scratch_pids` and waits for them, so that none writes into
# the folder as it goes; runs what the script named with `on_teardown`,
# the last named first; stops the AT-SPI and X sessions of
# atspi_session.sh and x_session.sh that the script started; removes the
# folder, unless KEEP is set (then it is named on stderr, to look into).

scratch_pids=()
scratch_teardown=()
scratch_folder=""

make_scratch() {
  local -n folder_variable=$1
  scratch_folder=$(mktemp -d "${TMPDIR:-/tmp}/keyseq-$2.XXXXXX")
  folder_variable=$scratch_folder
  trap end_scratch EXIT
  case ${3:-} in
    "") ;;
    runtime | own-runtime)
      if [[ $3 == own-runtime || -z ${XDG_RUNTIME_DIR:-} ]]; then
        export XDG_RUNTIME_DIR="$scratch_folder/runtime"
        mkdir -m 700 "$XDG_RUNTIME_DIR"
      fi
      ;;
    *)
      echo "make_scratch: unknown RUNTIME '$3'" >&2
      exit 1
      ;;
  esac
}

# Runs `command...` at the teardown, before the sessions are stopped.
on_teardown() {
  scratch_teardown+=("$(printf '%q ' "$@")")
}

end_scratch() {
  local pid index
  for pid in "${scratch_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${scratch_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  scratch_pids=()
  for ((index = ${#scratch_teardown[@]} - 1; index >= 0; index--)); do
    eval "${scratch_teardown[index]}" || true
  done
  scratch_teardown=()
  if declare -F stop_atspi_session >/dev/null; then stop_atspi_session; fi
  if declare -F stop_x_session >/dev/null; then stop_x_session; fi
  if [[ -z $scratch_folder ]]; then
    return 0
  elif [[ -n ${KEEP:-} ]]; then
    echo "kept $scratch_folder" >&2
  else
    rm -rf "$scratch_folder"
  fi
}
