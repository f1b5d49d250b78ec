# Sourced by the tests that drive the program under a real X server. The
# caller defines fail() and a trap that ends $xvfb (and $server, when it
# starts one).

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

# start_ftp_session SOURCE_DIR WORK [SERVER_OPTION...]: pyftpdlib on
# 127.0.0.1 serving WORK/root to "ann" (password "secret"), the saved
# profile "e2e" for it in WORK/Ferrix.INI (remote directory /pub, passive),
# Xvfb, and the program's environment (FERRIX_LOG=WORK/ferrix.log). Leaves
# the server's process id in $server; a caller skips when pyftpdlib is
# missing before it calls this.
start_ftp_session() {
  local source=$1 work=$2
  shift 2
  FERRIX_FTP_PASSWORD=secret /usr/bin/python3 "$source/tests/support/pyftpd_server.py" "$work/root" ann 0 0 \
    "$@" > "$work/server.out" 2> "$work/server.log" &
  server=$!
  waitfor 10 grep -q READY "$work/server.out" || fail "the FTP server did not start"
  local port stored
  port=$(awk '/READY/ {print $2}' "$work/server.out")
  stored=$(/usr/bin/python3 -c 'print("".join("%02X" % ((ord(c) + i) & 255) for i, c in enumerate("secret")))')
  printf '[_config_]\nSESSION=e2e\nAUTOSTART=0\n\n[e2e]\nHOST=127.0.0.1\nPORT=%s\nUID=ann\nPWD=%s\nPASVMODE=1\nDIR=/pub\n' \
    "$port" "$stored" > "$work/Ferrix.INI"
  start_xvfb "$work"
  export HOME="$work" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/run" FERRIX_LOG="$work/ferrix.log"
  mkdir -m 0700 "$work/run"
  unset QT_QPA_PLATFORM
}

# connect_with_setup WINDOW WORK [SCREENSHOT]: Alt+C opens "Ferrix Setup"
# (shot into SCREENSHOT when given), Enter connects with the saved profile;
# returns once the remote listing has come.
connect_with_setup() {
  xdotool windowfocus --sync "$1" key --clearmodifiers alt+c
  local setup
  setup=$(timeout 10 xdotool search --sync --onlyvisible --name '^Ferrix Setup$' | head -n1)
  [ -n "$setup" ] || fail "Alt+C opened no Ferrix Setup"
  if [ -n "${3:-}" ]; then
    sleep 0.3
    import -window root "$3" 2>/dev/null
  fi
  xdotool windowfocus --sync "$setup" key Return
  waitfor 20 grep -q '^226' "$2/ferrix.log" || fail "no listing arrived"
}
