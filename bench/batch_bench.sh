#!/bin/bash
# A batch of many small files (1,000 of 1 KB by default) received from a real
# server on 127.0.0.1 (pyftpdlib), each with its own data connection: Ferrix's
# selection loop (bench/batch_driver.cpp, as the window's "<--" runs it)
# against lftp's mget, alternating round by round; prints the medians and the
# ratio.
#
#   bench/batch_bench.sh [FILES] [ROUNDS]      (defaults 1000 and 3)
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
build=${FERRIX_BENCH_BUILD:-$src/build-bench}
# shellcheck source=bench/bench_common.sh
. "$src/bench/bench_common.sh"
files=${1:-1000}
rounds=${2:-3}
for tool in lftp /usr/bin/python3; do
  command -v "$tool" >/dev/null || { echo "batch_bench: $tool is missing (Debian packages: lftp, python3)" >&2; exit 2; }
done
cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DFERRIX_BUILD_TESTS=OFF >/dev/null
ninja -j "${FERRIX_BENCH_JOBS:-4}" -C "$build" batch_driver >/dev/null

work=$(mktemp -d)
clean_up_on_exit
mkdir -p "$work/root"
/usr/bin/python3 - "$work/root" "$files" <<'PY'
import os, sys
root, n = sys.argv[1], int(sys.argv[2])
block = bytes(range(256)) * 4
for i in range(n):
    with open(os.path.join(root, "f%05d.dat" % i), "wb") as f:
        f.write(block)
PY
start_pyftpd "$work/root"

seconds() { local t0 t1; t0=$(date +%s.%N); "$@" > /dev/null 2>&1; t1=$(date +%s.%N); /usr/bin/python3 -c "print($t1 - $t0)"; }
check() { [ "$(ls "$1" | wc -l)" = "$files" ] || { echo "batch_bench: $2 received $(ls "$1" | wc -l) of $files files" >&2; exit 1; }; }

ferrix_times=() lftp_times=()
for round in $(seq "$rounds"); do
  for client in ferrix lftp; do
    dir="$work/$client-$round"
    mkdir -p "$dir"
    if [ "$client" = ferrix ]; then
      ferrix_times+=("$(seconds env QT_QPA_PLATFORM=offscreen "$build/bench/batch_driver" "$port" bench "$dir")")
    else
      lftp_times+=("$(cd "$dir" && seconds lftp -u bench,bench -p "$port" -e "set ftp:passive-mode on; set cmd:parallel 1; mget *; quit" 127.0.0.1)")
    fi
    check "$dir" "$client"
    rm -rf "$dir"
  done
done
f=$(printf '%s\n' "${ferrix_times[@]}" | median)
l=$(printf '%s\n' "${lftp_times[@]}" | median)
echo "$files files of 1 KB from pyftpdlib, $rounds rounds, medians"
printf '  Ferrix selection loop  %6.2f s\n' "$f"
printf '  lftp mget              %6.2f s\n' "$l"
printf '  Ferrix / lftp          %6.2f  (goal <= 1.0)\n' "$(/usr/bin/python3 -c "print($f / $l)")"
