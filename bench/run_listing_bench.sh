#!/bin/sh
# Builds the listing benchmark in Release (build-bench) and runs it:
# parsing a generated Unix listing against a loop that only reads its lines,
# and the same directory's MLSD listing against it.
#
#   bench/run_listing_bench.sh [LINES] [ROUNDS]     (default 1000000 lines, 5 rounds)
#   bench/run_listing_bench.sh 100000 25            (the MLSD goal's directory)
set -eu
src=$(cd "$(dirname "$0")/.." && pwd)
build=${FERRIX_BENCH_BUILD:-$src/build-bench}
cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DFERRIX_BUILD_TESTS=OFF >/dev/null
ninja -j "${FERRIX_BENCH_JOBS:-4}" -C "$build" listing_bench >/dev/null
exec "$build/bench/listing_bench" "$@"
