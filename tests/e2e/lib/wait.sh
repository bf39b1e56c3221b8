# Sourced by the end-to-end tests that wait: the one home of their bounds.

# How long a test waits for anything it waits on: a server, a window, a
# picture in it, a file, a line in a program's output, the program's end.
# A wait ends as soon as its condition holds, so this is only the bound for
# a sanitizer build on a loaded two-core machine, not what a run takes.
WAIT_LIMIT_S=60
# The bound of a whole run of a program under test (`timeout` ends it after
# this), for when the test itself is stuck: longer than the waits of a run.
RUN_LIMIT_S=$((3 * WAIT_LIMIT_S))

# wait_for COMMAND...: runs COMMAND every twentieth of a second until it
# succeeds (status 0) or WAIT_LIMIT_S have passed (status 1).
wait_for() {
  local deadline=$((SECONDS + WAIT_LIMIT_S))
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.05
  done
}
