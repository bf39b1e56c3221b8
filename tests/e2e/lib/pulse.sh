# Sourced by the tests and measurements that play to a sound server of
# their own.

source "$(dirname "${BASH_SOURCE[0]}")/wait.sh"

# Whether the server in $pulse_pid answers, or has ended (the wait for it
# is over either way).
pulse_up() { pactl info >/dev/null 2>&1 || ! kill -0 "$pulse_pid" 2>/dev/null; }

# start_pulse DIR: a PulseAudio of its own on a socket in DIR (made if
# need be), with a null sink at 48 kHz as its default, logging to
# DIR/pulse.log; sets pulse_pid and exports PULSE_SERVER. Returns 1 when
# it did not start (the log's end is in $pulse_failure).
start_pulse() {
  local dir=$1
  mkdir -p "$dir/runtime" "$dir/state"
  cat >"$dir/server.pa" <<PA
load-module module-null-sink sink_name=null rate=48000 channels=2
load-module module-native-protocol-unix socket=$dir/socket auth-anonymous=1
set-default-sink null
PA
  PULSE_RUNTIME_PATH=$dir/runtime PULSE_STATE_PATH=$dir/state HOME=$dir \
    pulseaudio -n -F "$dir/server.pa" --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
    --disallow-exit --log-target=file:"$dir/pulse.log" >/dev/null 2>&1 &
  pulse_pid=$!
  export PULSE_SERVER=unix:$dir/socket
  wait_for pulse_up
  if ! pactl info >/dev/null 2>&1; then
    pulse_failure=$(tail -3 "$dir/pulse.log" 2>/dev/null)
    return 1
  fi
}
