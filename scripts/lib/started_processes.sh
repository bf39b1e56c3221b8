# Sourced by the measuring scripts that start programs in the background:
# their work folder, and the end of all they started.
#
# begin_work makes `work`, a new temporary folder, and empty lists `pids`
# (the programs the script starts) and `servers` (the X servers they show
# on); the script adds each PID it starts to one of them. On the script's
# exit end_started ends each program by its PID and waits for it, then
# each server, and removes the folder.
begin_work() {
  work=$(mktemp -d)
  pids=()
  servers=()
  trap end_started EXIT
}

# end_started: what begin_work's trap runs.
end_started() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  for pid in "${servers[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
