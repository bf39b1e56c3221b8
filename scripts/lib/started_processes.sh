# Sourced by the measuring scripts that start programs in the background:
# their work folder, and the end of all they started.
#
# begin_work makes `work`, a new temporary folder, and empty lists `pids`
# (the programs the script starts) and `servers` (the X servers they show
# on); the script adds each PID it starts to one of them. On the script's
# exit end_started ends each program by its PID and waits for it, then
# each server, and removes the folder. A script may end a program itself
# sooner and leave it in its list: only a PID that is still a child of the
# script is ended, since one reaped may since name another's process.
begin_work() {
  work=$(mktemp -d)
  pids=()
  servers=()
  trap end_started EXIT
}

# started_child PID: whether PID is a process this script started that
# has not been reaped: its parent, the second field after the program's
# name (which ends at the stat line's last ")"), is this shell.
started_child() {
  local stat fields
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
  read -r -a fields <<<"${stat##*) }"
  [ "${fields[1]}" = "$$" ]
}

# end_started: what begin_work's trap runs.
end_started() {
  local pid
  for pid in "${pids[@]}"; do started_child "$pid" && kill "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  for pid in "${servers[@]}"; do
    started_child "$pid" && kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
