#!/bin/bash
# A tree of many small files (1,000 of 1 KB in 50 directories by default)
# received from a real server on 127.0.0.1 (pyftpdlib): the built program's
# command-line transfer with -recursive against lftp's mirror, alternating
# round by round; checks that both got every file, prints the medians of
# the wall and CPU times and their ratios.
#
#   bench/tree_bench.sh [FILES] [DIRECTORIES] [ROUNDS]      (defaults 1000, 50 and 5)
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
build=${FERRIX_BENCH_BUILD:-$src/build-bench}
# shellcheck source=bench/bench_common.sh
. "$src/bench/bench_common.sh"
files=${1:-1000}
dirs=${2:-50}
rounds=${3:-5}
for tool in lftp /usr/bin/python3; do
  command -v "$tool" >/dev/null || { echo "tree_bench: $tool is missing (Debian packages: lftp, python3)" >&2; exit 2; }
done
cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DFERRIX_BUILD_TESTS=OFF >/dev/null
ninja -C "$build" -j 4 ferrix >/dev/null

work=$(mktemp -d)
clean_up_on_exit
mkdir -p "$work/root/tree"
# The directories nest two levels deep (d00/e00 ...), the files spread over them.
/usr/bin/python3 - "$work/root/tree" "$files" "$dirs" <<'PY'
import os, sys
root, n, d = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
block = bytes(range(256)) * 4
paths = []
for i in range(d):
    p = os.path.join(root, "d%02d" % (i // 5), "e%02d" % (i % 5)) if i % 5 else os.path.join(root, "d%02d" % (i // 5))
    os.makedirs(p, exist_ok=True)
    paths.append(p)
for i in range(n):
    with open(os.path.join(paths[i % d], "f%05d.dat" % i), "wb") as f:
        f.write(block)
PY
start_pyftpd "$work/root"
printf '[_config_]\nPASVMODE=1\nMAILADDR=bench@localhost\n' > "$work/bench.ini"

results="$work/results"
# column NAME N: the medians of a column of the client's rows (2 wall ms,
# 4 user s, 5 system s; "cpu" the sum of 4 and 5).
column() {
  if [ "$2" = cpu ]; then
    awk -v n="$1" '$1 == n {print $4 + $5}' "$results" | median
  else
    awk -v n="$1" -v c="$2" '$1 == n {print $c}' "$results" | median
  fi
}
check() {
  local got
  got=$(find "$1" -type f | wc -l)
  [ "$got" = "$files" ] || { echo "tree_bench: $2 received $got of $files files" >&2; exit 1; }
  diff -r "$work/root/tree" "$1" > /dev/null || { echo "tree_bench: $2 received another tree" >&2; exit 1; }
}

# The machine may be busy with other work: the CPU seconds each client
# spent tell what is its own beside the wall time.
for round in $(seq "$rounds"); do
  for client in $(in_order "$round" ferrix lftp); do
    dir="$work/$client-$round"
    if [ "$client" = ferrix ]; then
      timed_run "$results" ferrix env QT_QPA_PLATFORM=offscreen "$build/app/ferrix" -i "$work/bench.ini" -recursive \
        "ftp://bench:bench@127.0.0.1:$port/tree/" "local:$dir"
    else
      timed_run "$results" lftp lftp -u bench,bench -p "$port" \
        -e "set ftp:passive-mode on; set cmd:parallel 1; set mirror:parallel-transfer-count 1; mirror tree $dir; quit" 127.0.0.1
    fi
    check "$dir" "$client"
    rm -rf "$dir"
  done
done
f=$(column ferrix 2) l=$(column lftp 2)
fc=$(column ferrix cpu) lc=$(column lftp cpu)
echo "$files files of 1 KB in $dirs directories from pyftpdlib, $rounds rounds, medians"
printf '                      wall     CPU (user + system)\n'
printf '  Ferrix -recursive  %6.2f s  %5.2f s\n' "$(/usr/bin/python3 -c "print($f / 1000)")" "$fc"
printf '  lftp mirror        %6.2f s  %5.2f s\n' "$(/usr/bin/python3 -c "print($l / 1000)")" "$lc"
printf '  Ferrix / lftp      %6.2f    %5.2f   (goal: wall <= 1.0)\n' "$(/usr/bin/python3 -c "print($f / $l)")" \
  "$(/usr/bin/python3 -c "print($fc / $lc if $lc else 0)")"
