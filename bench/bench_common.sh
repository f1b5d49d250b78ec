# shellcheck shell=bash
# Pieces the transfer benchmarks share; sourced, not run.

# scratch_dir NAME SIZE_MB: a new directory for the files of a run, on tmpfs
# (/dev/shm) when it has room for four copies, so the disk does not blur the
# loops.
scratch_dir() {
  local base=/tmp avail_kb
  avail_kb=$(df -Pk /dev/shm 2>/dev/null | awk 'NR == 2 { print $4 }')
  [ -n "$avail_kb" ] && [ "$avail_kb" -gt $((4 * $2 * 1024)) ] && base=/dev/shm
  mktemp -d "$base/$1-XXXXXX"
}

# clean_up_on_exit: when the benchmark ends, however it ends, the server it
# started ($server_pid, once set) is stopped and its scratch directory
# ($work) removed.
server_pid=""
# shellcheck disable=SC2154
stop_server_and_clean() {
  if [ -n "$server_pid" ]; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
clean_up_on_exit() { trap stop_server_and_clean EXIT; }

# start_pyftpd ROOT: the tests' pyftpdlib server on 127.0.0.1 serving ROOT to
# the user "bench" (password "bench"), its pid in $server_pid and its port in
# $port; the benchmark ends when it does not start.
# shellcheck disable=SC2034
start_pyftpd() {
  export FERRIX_FTP_PASSWORD=bench
  /usr/bin/python3 "$src/tests/support/pyftpd_server.py" "$1" bench 0 0 > "$work/server.out" 2> /dev/null &
  server_pid=$!
  for _ in $(seq 100); do grep -q READY "$work/server.out" 2>/dev/null && break; sleep 0.1; done
  port=$(awk '/READY/ {print $2}' "$work/server.out")
  [ -n "$port" ] || { echo "$(basename "$0" .sh): the server did not start" >&2; exit 1; }
}

# median: the median of the numbers on standard input, one per line.
median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

# vsftpd_anonymous ROOT EMPTY: the lines of a vsftpd configuration for
# anonymous access to ROOT, uploads into a directory of it that the user
# "ftp" owns, passive and active; EMPTY is the empty directory vsftpd wants.
# The listening lines are the caller's.
vsftpd_anonymous() {
  cat <<EOF
background=NO
anonymous_enable=YES
no_anon_password=YES
anon_root=$1
write_enable=YES
anon_upload_enable=YES
anon_other_write_enable=YES
anon_umask=022
local_enable=NO
pasv_enable=YES
port_enable=YES
connect_from_port_20=NO
secure_chroot_dir=$2
seccomp_sandbox=NO
isolate=NO
isolate_network=NO
xferlog_enable=NO
EOF
}

# run NAME COMMAND...: timed_run into $results, once the last run's files
# ($out and what $served/incoming holds) are gone.
# shellcheck disable=SC2154
run() {
  rm -f "$out" "$served"/incoming/*
  timed_run "$results" "$@"
}

# in_order ROUND CLIENT...: the clients in their order, every even round in
# reverse, so neither side of a pair always runs first.
in_order() {
  local round=$1 i
  shift
  if ((round % 2 == 0)); then
    for ((i = $#; i >= 1; i--)); do printf '%s ' "${!i}"; done
  else
    printf '%s ' "$@"
  fi
}

# timed_run RESULTS NAME COMMAND...: runs the command once, its output thrown
# away and its standard error kept in RESULTS.stderr; appends "NAME wall-ms
# peak-KB user-s system-s" to RESULTS. A failed run prints its standard error
# and ends the benchmark.
timed_run() {
  local results=$1 name=$2 start end
  shift 2
  start=$(date +%s%N)
  if ! /usr/bin/time -f "%M %U %S" -o "$results.time" "$@" >/dev/null 2>"$results.stderr"; then
    echo "$(basename "$0" .sh): $name failed:" >&2
    cat "$results.stderr" >&2
    exit 1
  fi
  end=$(date +%s%N)
  echo "$name $(((end - start) / 1000000)) $(cat "$results.time")" >> "$results"
}
