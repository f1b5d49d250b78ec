#!/bin/sh
# Builds the fuzz targets with clang, AddressSanitizer and UndefinedBehaviorSanitizer
# in build-fuzz, and runs one of them for a number of seconds.
#
#   tests/fuzz/run_fuzz.sh TARGET SECONDS [libFuzzer options...]
#   tests/fuzz/run_fuzz.sh listing 600 -fork=4
#
# New interesting inputs go to build-fuzz/fuzz-corpus/TARGET; an input that
# makes the target fail is written to tests/fuzz/regressions/TARGET, where the
# normal test suite replays it from then on. The seeds are tests/fuzz/corpus/TARGET.
set -eu

if [ $# -lt 2 ]; then
  echo "usage: $0 TARGET SECONDS [libFuzzer options...]" >&2
  exit 2
fi
target=$1
seconds=$2
shift 2

src=$(cd "$(dirname "$0")/../.." && pwd)
build=${FERRIX_FUZZ_BUILD:-$src/build-fuzz}

cmake -S "$src" -B "$build" -G Ninja -DFERRIX_FUZZ=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C "$build" "fuzz_$target"

work="$build/fuzz-corpus/$target"
regressions="$src/tests/fuzz/regressions/$target"
seeds="$src/tests/fuzz/corpus/$target"
mkdir -p "$work" "$regressions"
[ -d "$seeds" ] || seeds=

exec "$build/tests/fuzz/fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 \
  -artifact_prefix="$regressions/" "$@" "$work" $seeds
