#!/bin/sh
# A short, repeatable run of every fuzz target: builds them once with clang and
# the sanitizers, then runs each for RUNS inputs (default 20000) from a fixed
# seed, so that two runs try the same inputs.
#
#   tests/fuzz/smoke.sh [RUNS]
set -eu
runs=${1:-20000}
here=$(cd "$(dirname "$0")" && pwd)
for target in listing server_text mlsd; do
  "$here/run_fuzz.sh" "$target" 0 -runs="$runs" -seed=1 -close_fd_mask=1
done
