#!/bin/bash
# The resume benchmark: a 1 GiB file from pyftpdlib on 127.0.0.1 (whose FEAT
# lists SIZE and REST STREAM), received by Ferrix's command-line transfer in
# passive mode
#   - whole (full),
#   - resumed with "-continue" from a NAME.part that holds the first half
#     of the file, as a receive broken at half leaves it (resumed),
# alternating the order round by round. Each resumed run must move half the
# bytes (its statistics line in FERRIX_LOG) and end with the whole file
# (cmp). The goal: the median resumed run takes at most 0.55 of the median
# full run.
#
#   bench/resume_bench.sh [ROUNDS]      (default 5)
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/bench_common.sh
. "$src/bench/bench_common.sh"
build=${FERRIX_BENCH_BUILD:-$src/build-bench}
rounds=${1:-5}
size_mb=${FERRIX_BENCH_MB:-1024}  # a smaller size only for trying the script out

for tool in /usr/bin/python3 cmp; do
  command -v "$tool" >/dev/null || { echo "resume_bench: $tool is missing" >&2; exit 2; }
done

echo "Building Ferrix in Release ($build) ..."
cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DFERRIX_BUILD_TESTS=OFF >/dev/null
ninja -j "${FERRIX_BENCH_JOBS:-4}" -C "$build" ferrix >/dev/null
ferrix="$build/app/ferrix"

work=$(scratch_dir ferrix-resume-bench "$size_mb")
clean_up_on_exit

mkdir -p "$work/served" "$work/local" "$work/runtime"
chmod 700 "$work/runtime"
whole=$((size_mb * 1024 * 1024))
half=$((whole / 2))
echo "Making the file in $work ..."
head -c "$whole" /dev/urandom > "$work/served/big.bin"
head -c "$half" "$work/served/big.bin" > "$work/half.part"

/usr/bin/python3 - "$work/served" > "$work/server.out" 2> "$work/server.log" <<'PY' &
import logging, sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer
logging.disable(logging.CRITICAL)
authorizer = DummyAuthorizer()
authorizer.add_anonymous(sys.argv[1])
FTPHandler.authorizer = authorizer
server = FTPServer(("127.0.0.1", 0), FTPHandler)
print("READY %d" % server.address[1], flush=True)
server.serve_forever()
PY
server_pid=$!
port=""
for _ in $(seq 100); do
  port=$(sed -n 's/^READY //p' "$work/server.out")
  [ -n "$port" ] && break
  sleep 0.05
done
[ -n "$port" ] || { echo "resume_bench: the server did not start:" >&2; cat "$work/server.log" >&2; exit 1; }

cat > "$work/bench.ini" <<INI
[_config_]
PASVMODE=1
MAILADDR=bench@localhost
BELL=0

[bench]
HOST=127.0.0.1
PORT=$port
INI
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/config"
out="$work/local/out.bin"
results="$work/results"
: > "$results"

# run NAME [-continue]: one timed receive; its wall time (ms) goes to results.
run() {
  local name=$1
  shift
  rm -f "$out" "$out.part" "$work/log"
  [ "$name" = resumed ] && cp "$work/half.part" "$out.part"
  local start end
  start=$(date +%s%N)
  if ! FERRIX_LOG="$work/log" "$ferrix" -i "$work/bench.ini" bench:/big.bin "local:$out" "$@" >/dev/null 2>"$work/stderr"; then
    echo "resume_bench: $name failed:" >&2
    cat "$work/stderr" "$work/log" >&2
    exit 1
  fi
  end=$(date +%s%N)
  cmp -s "$out" "$work/served/big.bin" || { echo "resume_bench: $name received a different file" >&2; exit 1; }
  local moved=$whole
  [ "$name" = resumed ] && moved=$((whole - half))
  grep -q "^Received $moved bytes in .* transfer succeeded" "$work/log" ||
    { echo "resume_bench: $name did not move $moved bytes:" >&2; grep "^Received" "$work/log" >&2; exit 1; }
  echo "$name $(((end - start) / 1000000))" >> "$results"
}

echo "Server: pyftpdlib on 127.0.0.1 port $port; file: $size_mb MiB; $rounds rounds, order alternating."
for ((r = 1; r <= rounds; r++)); do
  if ((r % 2)); then
    run full
    run resumed -continue
  else
    run resumed -continue
    run full
  fi
done

/usr/bin/python3 - "$results" "$whole" "$half" <<'PY'
import statistics, sys
runs = {}
for line in open(sys.argv[1]):
    name, ms = line.split()
    runs.setdefault(name, []).append(int(ms))
whole, half = int(sys.argv[2]), int(sys.argv[3])
med = {k: statistics.median(v) for k, v in runs.items()}
print()
print("%-10s %12s %10s %16s" % ("run", "median s", "MiB/s", "bytes moved"))
for name, moved in (("full", whole), ("resumed", whole - half)):
    print("%-10s %12.2f %10.0f %16d" % (name, med[name] / 1000, moved / 1048576 / (med[name] / 1000), moved))
r = med["resumed"] / med["full"]
print()
print("resumed / full: %.3f  goal <= 0.55: %s" % (r, "met" if r <= 0.55 else "MISSED"))
PY
