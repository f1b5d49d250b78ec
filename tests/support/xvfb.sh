# Sourced by the tests that drive the program under a real X server. The
# caller defines fail() and a trap that ends $xvfb.

# start_xvfb DIR: starts Xvfb on a display number it picks itself, exports
# DISPLAY and leaves the server's process id in $xvfb.
start_xvfb() {
  exec 3<> "$1/displayfd"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp > "$1/xvfb.log" 2>&1 &
  xvfb=$!
  local display=""
  for _ in $(seq 100); do
    display=$(head -n1 "$1/displayfd" 2>/dev/null)
    [ -n "$display" ] && break
    sleep 0.1
  done
  [ -n "$display" ] || fail "Xvfb did not start"
  export DISPLAY=":$display"
}

# close_with_alt_x WINDOW PID: Alt+X in the window, as a user ends the
# program; waits up to 10 seconds for it and leaves its exit status in $status.
close_with_alt_x() {
  xdotool windowfocus --sync "$1" key --clearmodifiers alt+x
  for _ in $(seq 100); do
    kill -0 "$2" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$2" 2>/dev/null && fail "Alt+X did not end the program"
  wait "$2"
  status=$?
}

# waitfor SECONDS COMMAND...: polls the command every tenth of a second
# until it succeeds (0) or the time is up (1).
waitfor() {
  local n=$(( $1 * 10 )); shift
  for _ in $(seq "$n"); do "$@" && return 0; sleep 0.1; done
  return 1
}
