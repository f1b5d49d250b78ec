#!/bin/sh
# Builds the listing benchmark in Release (build-bench) and runs it:
# parsing a generated Unix listing against a loop that only reads its lines.
#
#   bench/run_listing_bench.sh [LINES]     (default 1000000)
set -eu
src=$(cd "$(dirname "$0")/.." && pwd)
build=${FERRIX_BENCH_BUILD:-$src/build-bench}
cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DFERRIX_BUILD_TESTS=OFF >/dev/null
ninja -j "${FERRIX_BENCH_JOBS:-4}" -C "$build" listing_bench >/dev/null
exec "$build/bench/listing_bench" "$@"
