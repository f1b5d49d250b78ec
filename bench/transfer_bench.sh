#!/bin/bash
# The transfer benchmark: a 1 GiB file from a real FTP server on 127.0.0.1,
# moved in passive mode by
#   - Ferrix's command-line transfer (the built program, progress dialog on),
#   - curl doing the same transfer,
#   - bench/bare_loop.c: one recv() and one write() per RBP-byte block (or one
#     read() and one send() per SBP-byte block), the limit of this design,
#   - bench/transfer_driver.cpp: Ferrix's data loops with the progress dialog
#     on and with HASH off, for what the dialog costs; in type A (line ends
#     converted), for what the conversion costs; and receiving in place
#     rather than through a temporary file and a rename,
# in one run, alternating their order round by round; medians of the wall
# times give the ratios (the CPU times, user plus system, are shown beside
# them: they vary less between runs). Peak memory (from /usr/bin/time,
# Debian's package "time") of the command-line transfer for a 1 MB, a 16 MB
# and a 1 GiB file. A bare loop with 64 KB blocks shows what a bigger recv()
# would give.
#
#   bench/transfer_bench.sh [ROUNDS]      (default 5)
#
# The server is vsftpd with anonymous access when run as root (it must start
# as root; it serves as the system user "ftp"), else pyftpdlib, or pyftpdlib
# when FERRIX_BENCH_SERVER=pyftpdlib; the output says which. The files live
# on tmpfs (/dev/shm) when it has room, so the disk does not blur the loops.
# Compare ratios from one run only: absolute times on loopback vary a lot,
# and a busy machine blurs even the ratios (the CPU times less so).
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
. "$src/bench/bench_common.sh"
build=${FERRIX_BENCH_BUILD:-$src/build-bench}
rounds=${1:-5}
size_mb=${FERRIX_BENCH_MB:-1024}  # a smaller size only for trying the script out

for tool in /usr/bin/time curl gcc /usr/bin/python3; do
  command -v "$tool" >/dev/null || { echo "transfer_bench: $tool is missing (Debian packages: time, curl, gcc, python3)" >&2; exit 2; }
done

echo "Building Ferrix in Release ($build) ..."
cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DFERRIX_BUILD_TESTS=OFF >/dev/null
ninja -j "${FERRIX_BENCH_JOBS:-4}" -C "$build" ferrix transfer_driver >/dev/null
ferrix="$build/app/ferrix"
driver="$build/bench/transfer_driver"

work=$(scratch_dir ferrix-bench "$size_mb")
chmod 755 "$work"
clean_up_on_exit

gcc -O2 -o "$work/bare_loop" "$src/bench/bare_loop.c"
bare="$work/bare_loop"

served="$work/served"
mkdir -p "$served/incoming" "$work/local" "$work/empty" "$work/runtime"
chmod 700 "$work/runtime"
echo "Making the files in $work ..."
head -c $((size_mb * 1024 * 1024)) /dev/urandom > "$served/big.bin"
head -c $((1024 * 1024)) /dev/urandom > "$served/small.bin"
head -c $((16 * 1024 * 1024)) /dev/urandom > "$served/mid.bin"

free_port() { /usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

start_vsftpd() {
  port=$(free_port)
  chown ftp "$served/incoming"
  {
    printf 'listen=YES\nlisten_ipv6=NO\nlisten_address=127.0.0.1\nlisten_port=%s\npasv_address=127.0.0.1\n' "$port"
    vsftpd_anonymous "$served" "$work/empty"
  } > "$work/vsftpd.conf"
  vsftpd "$work/vsftpd.conf" > "$work/server.log" 2>&1 &
  server_pid=$!
  server="vsftpd $(vsftpd -v 0>&1 2>&1 | sed -n 's/.*version //p' || true)"
}

start_pyftpdlib() {
  /usr/bin/python3 - "$served" > "$work/server.out" 2> "$work/server.log" <<'EOF' &
import logging, sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer
logging.disable(logging.CRITICAL)
authorizer = DummyAuthorizer()
authorizer.add_anonymous(sys.argv[1], perm="elradfmw")
FTPHandler.authorizer = authorizer
server = FTPServer(("127.0.0.1", 0), FTPHandler)
print("READY %d" % server.address[1], flush=True)
server.serve_forever()
EOF
  server_pid=$!
  port=""
  for _ in $(seq 100); do
    port=$(sed -n 's/^READY //p' "$work/server.out")
    [ -n "$port" ] && break
    sleep 0.05
  done
  server="pyftpdlib $(/usr/bin/python3 -c 'import pyftpdlib; print(pyftpdlib.__ver__)')"
}

if [ "${FERRIX_BENCH_SERVER:-}" != pyftpdlib ] && [ "$(id -u)" = 0 ] && command -v vsftpd >/dev/null &&
  id ftp >/dev/null 2>&1; then
  start_vsftpd
else
  start_pyftpdlib
fi
for _ in $(seq 100); do
  curl -s --max-time 1 "ftp://127.0.0.1:$port/" >/dev/null 2>&1 && break
  sleep 0.05
done
curl -s --max-time 5 "ftp://127.0.0.1:$port/" >/dev/null || { echo "transfer_bench: the server did not start:" >&2; cat "$work/server.log" >&2; exit 1; }

ini() {  # RBP SBP
  cat > "$work/bench.ini" <<EOF
[_config_]
PASVMODE=1
MAILADDR=bench@localhost
BELL=0
RBP=$1
SBP=$2

[bench]
HOST=127.0.0.1
PORT=$port
EOF
  echo "$work/bench.ini"
}

export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/config"
out="$work/local/out.bin"

results="$work/results"
: > "$results"
check_received() {
  cmp -s "$out" "$served/big.bin" || { echo "transfer_bench: $1 received a different file" >&2; exit 1; }
}
check_sent() {
  cmp -s "$served/incoming/up.bin" "$served/big.bin" || { echo "transfer_bench: $1 sent a different file" >&2; exit 1; }
}

receive_clients=(ferrix_get_4096 curl_get bare_get_4096 bare_get_65536 dialog_get_4096 nodialog_get_4096
  ascii_get_4096 inplace_get_4096)
send_clients=(ferrix_put_512 ferrix_put_4096 bare_put_512 bare_put_4096 curl_put dialog_put_512 nodialog_put_512
  ascii_put_512)

one() {
  case $1 in
    ferrix_get_4096) run "$1" "$ferrix" -i "$(ini 4096 512)" bench:/big.bin "local:$out"; check_received "$1" ;;
    curl_get) run "$1" curl -s --disable-epsv -o "$out" "ftp://127.0.0.1:$port/big.bin"; check_received "$1" ;;
    bare_get_*) run "$1" "$bare" get 127.0.0.1 "$port" /big.bin "$out" "${1##*_}"; check_received "$1" ;;
    dialog_get_4096) run "$1" "$driver" get "$port" /big.bin "$out" 4096 1; check_received "$1" ;;
    nodialog_get_4096) run "$1" "$driver" get "$port" /big.bin "$out" 4096 0; check_received "$1" ;;
    ferrix_put_*) run "$1" "$ferrix" -i "$(ini 4096 "${1##*_}")" "local:$served/big.bin" bench:/incoming/up.bin; check_sent "$1" ;;
    bare_put_*) run "$1" "$bare" put 127.0.0.1 "$port" /incoming/up.bin "$served/big.bin" "${1##*_}"; check_sent "$1" ;;
    curl_put) run "$1" curl -s --disable-epsv -T "$served/big.bin" "ftp://127.0.0.1:$port/incoming/up.bin"; check_sent "$1" ;;
    dialog_put_512) run "$1" "$driver" put "$port" /incoming/up.bin "$served/big.bin" 512 1; check_sent "$1" ;;
    nodialog_put_512) run "$1" "$driver" put "$port" /incoming/up.bin "$served/big.bin" 512 0; check_sent "$1" ;;
    # Type A changes the bytes of a random file (its CR LF pairs on receiving,
    # its lone LFs on sending), so only the binary runs are compared.
    ascii_get_4096) run "$1" "$driver" get "$port" /big.bin "$out" 4096 1 A ;;
    ascii_put_512) run "$1" "$driver" put "$port" /incoming/up.bin "$served/big.bin" 512 1 A ;;
    inplace_get_4096) run "$1" "$driver" get "$port" /big.bin "$out" 4096 1 I inplace; check_received "$1" ;;
  esac
}

echo "Server: $server on 127.0.0.1 port $port; file: $size_mb MiB; $rounds rounds, order alternating."
clients=("${receive_clients[@]}" "${send_clients[@]}")
for ((r = 1; r <= rounds; r++)); do
  read -r -a order <<<"$(in_order "$r" "${clients[@]}")"
  echo "  round $r: ${order[*]}"
  for c in "${order[@]}"; do one "$c"; done
  # Peak memory of the command-line transfer: 1 MB and 16 MB against 1 GiB.
  for f in small mid; do
    run "ferrix_get_$f" "$ferrix" -i "$(ini 4096 512)" "bench:/$f.bin" "local:$out"
    run "ferrix_put_$f" "$ferrix" -i "$(ini 4096 512)" "local:$served/$f.bin" bench:/incoming/up.bin
  done
done

/usr/bin/python3 - "$results" "$size_mb" <<'EOF'
import statistics, sys
runs = {}
rss = {}
cpus = {}
for line in open(sys.argv[1]):
    name, ms, kb, user, system = line.split()
    runs.setdefault(name, []).append(int(ms))
    rss.setdefault(name, []).append(int(kb))
    cpus.setdefault(name, []).append(float(user) + float(system))
size = int(sys.argv[2]) * 1024 * 1024
med = {k: statistics.median(v) for k, v in runs.items()}
cpu = {k: statistics.median(v) for k, v in cpus.items()}
peak = {k: int(statistics.median(v)) for k, v in rss.items()}

print()
print("%-20s %10s %10s %10s %12s" % ("client", "median s", "MiB/s", "CPU s", "peak KB"))
print("%-20s %10s %10s %10s %12s" % ("", "(wall)", "", "(median)", "(median)"))
for name in runs:
    if name.endswith("_small") or name.endswith("_mid"):
        continue
    print("%-20s %10.2f %10.0f %10.2f %12d" % (name, med[name] / 1000, size / 1048576 / (med[name] / 1000),
                                              cpu[name], peak[name]))

def ratio(a, b, goal=None, label=""):
    r = med[a] / med[b]
    c = cpu[a] / cpu[b] if cpu[b] > 0 else float("nan")
    verdict = "" if goal is None else ("  goal <= %.2f: %s" % (goal, "met" if r <= goal else "MISSED"))
    print("  %-44s %6.3f %6.3f%s" % (label or "%s / %s" % (a, b), r, c, verdict))

print()
print("Ratios of median wall times, and of median CPU times (lower is faster for the first):")
print("  %-44s %6s %6s" % ("", "wall", "CPU"))
ratio("ferrix_get_4096", "bare_get_4096", 1.05, "receive RBP 4096: Ferrix / bare loop")
ratio("ferrix_get_4096", "curl_get", 1.00, "receive RBP 4096: Ferrix / curl")
ratio("bare_get_4096", "curl_get", None, "receive: bare loop 4096 / curl")
ratio("bare_get_65536", "curl_get", None, "receive: bare loop 65536 / curl")
ratio("ferrix_put_512", "bare_put_512", 1.05, "send SBP 512: Ferrix / bare loop")
ratio("ferrix_put_4096", "bare_put_4096", 1.05, "send SBP 4096: Ferrix / bare loop")
ratio("ferrix_put_512", "curl_put", 1.00, "send SBP 512: Ferrix / curl")
ratio("ferrix_put_4096", "curl_put", 1.00, "send SBP 4096: Ferrix / curl")
ratio("dialog_get_4096", "nodialog_get_4096", 1.02, "receive: progress dialog on / HASH off")
ratio("dialog_put_512", "nodialog_put_512", 1.02, "send SBP 512: progress dialog on / HASH off")
ratio("ascii_get_4096", "dialog_get_4096", 1.30, "receive: type A / type I")
ratio("ascii_put_512", "dialog_put_512", 1.30, "send SBP 512: type A / type I")
ratio("dialog_get_4096", "inplace_get_4096", 1.02, "receive: temporary file and rename / in place")

print()
print("Peak memory of the command-line transfer (median KB), 1 MB / 16 MB / %d MiB file:" % (size // 1048576))
for kind, big in (("ferrix_get", "ferrix_get_4096"), ("ferrix_put", "ferrix_put_512")):
    s, m, b = peak[kind + "_small"], peak[kind + "_mid"], peak[big]
    print("  %-20s %7d / %7d / %7d  (%d MiB against 16 MB: %+d KB)" % (kind, s, m, b, size // 1048576, b - m))
EOF
