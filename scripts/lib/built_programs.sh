# Sourced by the measuring scripts.
#
# find_built_programs SCRIPT BUILD_DIR sets `mirax` (the windowed player),
# `exe` (mirax.exe) and `hdrstamp` from a build directory, or says which is
# missing, naming SCRIPT, and exits 1.
find_built_programs() {
  local script=$1 build=$2 candidate
  mirax=
  for candidate in "$build/apps/player/mirax" "$build/apps/mirax"; do
    [ -x "$candidate" ] && { mirax=$candidate; break; }
  done
  exe=$build/dos/mirax.exe
  hdrstamp=$build/stamper/hdrstamp
  [ -n "$mirax" ] || { echo "$script: mirax is not built in $build" >&2; exit 1; }
  [ -f "$exe" ] || { echo "$script: $exe is not built" >&2; exit 1; }
  [ -x "$hdrstamp" ] || { echo "$script: $hdrstamp is not built" >&2; exit 1; }
}
