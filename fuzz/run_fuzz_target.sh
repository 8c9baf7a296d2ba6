#!/usr/bin/env bash
# Runs one libFuzzer target for QUORVELL_FUZZ_SECONDS (default 10) seconds,
# starting from the committed corpus. New inputs it finds and the input of
# any crash go to the run folder, never into the source tree.
#   run_fuzz_target.sh TARGET CORPUS_DIR RUN_DIR
set -euo pipefail
target=$1 corpus=$2 run=$3
mkdir -p "$run/found"
exec "$target" -max_total_time="${QUORVELL_FUZZ_SECONDS:-10}" -print_final_stats=1 \
  -artifact_prefix="$run/" "$run/found" "$corpus"
