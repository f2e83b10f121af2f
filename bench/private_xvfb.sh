# Sourced by the start-up benchmarks: StartPrivateXvfb WORK starts an X server of its own on the
# first free display number (1280x1024), keeping its pid in xvfb_pid for the caller's clean-up,
# and points DISPLAY at it; it exits 2 when the server does not come up.
StartPrivateXvfb() {
  local work=$1
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.05
  done
  [ -s "$work/display" ] || { echo "Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 2; }
  export DISPLAY=:$(head -n1 "$work/display")
  unset QT_QPA_PLATFORM
}
