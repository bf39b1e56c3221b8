# Sourced by the measuring scripts: what a program's work costs, and
# whether the work was done.
#
# SDL's disk audio driver writes each buffer and then sleeps a fixed
# SDL_DISKAUDIODELAY milliseconds, so a program's sound keeps real time only
# when that sleep plus the time spent rendering and writing a buffer comes
# to the buffer's length. The delays below were found by measuring the
# file's growth on the 15-core VM: mirax's 4,096-sample buffer at 48 kHz
# is 85.3 ms, and 84 gave 0.99 of real time, 83 gave 1.00 (the nearer
# whole millisecond from above, so mirax is never shown cheaper than it is);
# DOSBox's 1,024 samples at 44.1 kHz are 23.2 ms, and 23 gave 0.998. The
# scripts check the growth on every run (sound_share).
MIRAX_DISK_DELAY_MS=83
MIRAX_DISK_BYTES_PER_S=96000     # 48 kHz mono, 16-bit
DOSBOX_DISK_DELAY_MS=23
DOSBOX_DISK_BYTES_PER_S=176400   # 44.1 kHz stereo, 16-bit
SOUND_SHARE_LEAST=0.97
SOUND_SHARE_MOST=1.10

# process_tree PID: PID and all its descendants, one a line.
process_tree() {
  echo "$1"
  local child
  for child in $(pgrep -P "$1" || true); do process_tree "$child"; done
}

# cpu_seconds PID...: CPU seconds (user + system) so far of the processes
# named, each counted once, with what their ended children spent (a
# browser's short-lived helpers end during a run).
cpu_seconds() {
  local pid
  for pid in $(printf '%s\n' "$@" | sort -un); do
    # After the command name: fields 12..15 are utime, stime, cutime, cstime.
    sed 's/.*) //' "/proc/$pid/stat" 2>/dev/null || true
  done | awk -v k="$(getconf CLK_TCK)" '{ t += $12 + $13 + $14 + $15 } END { printf "%.2f", t / k }'
}

# file_bytes FILE: its size, 0 while it does not exist.
file_bytes() {
  stat -c %s "$1" 2>/dev/null || echo 0
}

# sound_share NAME FROM_BYTES TO_BYTES SECONDS BYTES_PER_S: prints the
# share of real time the sound file grew by over SECONDS; fails, saying so,
# outside SOUND_SHARE_LEAST..SOUND_SHARE_MOST.
sound_share() {
  local share
  share=$(awk -v a="$2" -v b="$3" -v s="$4" -v r="$5" 'BEGIN { printf "%.3f", (b - a) / r / s }')
  echo "$share"
  awk -v x="$share" -v lo="$SOUND_SHARE_LEAST" -v hi="$SOUND_SHARE_MOST" 'BEGIN { exit !(x >= lo && x <= hi) }' || {
    echo "$1: its disk audio file grew by $share of real time (outside $SOUND_SHARE_LEAST..$SOUND_SHARE_MOST): it did not do the work of the run" >&2
    return 1
  }
}
