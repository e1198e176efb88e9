#!/usr/bin/env bash
# RunFuzzer.sh TARGET SEEDS DICTIONARY MAX_LEN FINDINGS SECONDS
# Runs a fuzz target for the given time on its seeds, keeping a crash input in FINDINGS; ends
# non-zero when the target found a fault. What it learns goes to a corpus folder of its own,
# removed afterwards, unless FUZZ_CORPUS names one to keep. FUZZ_JOBS runs that many processes at
# once, each replaced by a fresh one now and then, so that none grows for the whole run;
# FUZZ_RUNS stops after that many inputs. FUZZ_LEAKS=exit checks for leaks when each process
# ends instead of after every input that allocated more than it freed: the client keeps state
# across inputs, and the check after each one costs ten times the input itself.
set -euo pipefail
target=$1 seeds=$2 dictionary=$3 max_len=$4 findings=$5 seconds=$6
corpus=${FUZZ_CORPUS:-}
if [ -z "$corpus" ]; then
    corpus=$(mktemp -d)
    trap 'rm -rf "$corpus"' EXIT
fi
mkdir -p "$findings" "$corpus"
options=(-max_total_time="$seconds" -timeout=10 -max_len="$max_len" -dict="$dictionary"
    -artifact_prefix="$findings/$(basename "$target")-" -print_final_stats=1)
if [ -n "${FUZZ_JOBS:-}" ]; then
    options+=(-fork="$FUZZ_JOBS")
fi
if [ -n "${FUZZ_RUNS:-}" ]; then
    options+=(-runs="$FUZZ_RUNS")
fi
if [ "${FUZZ_LEAKS:-input}" = exit ]; then
    options+=(-detect_leaks=0)
fi
exec "$target" "${options[@]}" "$corpus" "$seeds"
