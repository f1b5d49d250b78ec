#!/bin/sh
# A short run of every fuzz target, for the test suite: builds them once with
# clang and the sanitizers, then runs each for SECONDS (default 25).
#
#   tests/fuzz/smoke.sh [SECONDS]
set -eu
seconds=${1:-25}
here=$(cd "$(dirname "$0")" && pwd)
for target in listing server_text; do
  "$here/run_fuzz.sh" "$target" "$seconds" -close_fd_mask=1
done
