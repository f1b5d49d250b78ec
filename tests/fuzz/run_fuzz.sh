#!/bin/sh
# Builds the fuzz targets with clang, AddressSanitizer and UndefinedBehaviorSanitizer
# in build-fuzz (or $FERRIX_FUZZ_BUILD), and runs one of them for a number of
# seconds (0: no time limit, for a run bounded by -runs=N).
#
#   tests/fuzz/run_fuzz.sh TARGET SECONDS [libFuzzer options...]
#   tests/fuzz/run_fuzz.sh listing 600 -fork=4
#
# New interesting inputs go to BUILD/fuzz-corpus/TARGET and an input that makes
# the target fail to BUILD/findings/TARGET. Copy a finding, once fixed, to
# tests/fuzz/regressions/TARGET: the normal test suite replays it from then on,
# with the seeds in tests/fuzz/corpus/TARGET.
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
ninja -j "${FERRIX_FUZZ_JOBS:-4}" -C "$build" "fuzz_$target"

work="$build/fuzz-corpus/$target"
findings="$build/findings/$target"
seeds="$src/tests/fuzz/corpus/$target"
regressions="$src/tests/fuzz/regressions/$target"
mkdir -p "$work" "$findings"
[ -d "$seeds" ] || seeds=
[ -d "$regressions" ] || regressions=

exec "$build/tests/fuzz/fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 \
  -artifact_prefix="$findings/" "$@" "$work" $seeds $regressions
