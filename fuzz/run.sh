#!/usr/bin/env bash
# Builds the fuzz targets (CMake preset "fuzz": clang, libFuzzer, ASan and
# UBSan), makes their seed corpora and runs every target for SECONDS each
# (default 180), up to half the processors' worth at a time (JOBS overrides;
# TARGETS="a b" runs only those targets).
#   fuzz/run.sh [SECONDS]
# Working corpora stay in build/fuzz-run/corpus/<target> and grow from run to
# run; findings (crash-*, timeout-*, oom-*, leak-*) are kept in
# fuzz/findings/<target>/; each target's log is build/fuzz-run/logs/<target>.log
# and the figures of the run are in build/fuzz-run/summary.md. Exit status 1
# when any target stopped on a finding.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
secs=${1:-180}
jobs=${JOBS:-$(( $(nproc) / 2 > 0 ? $(nproc) / 2 : 1 ))}

export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"

bin=$root/build/fuzz/fuzz
run=$root/build/fuzz-run
mkdir -p "$run/logs" "$run/corpus"

# Seeds: what the writers produce, then the test data by target.
seeds=$run/seeds
rm -rf "$seeds"
"$bin/fuzz_make_seeds" "$seeds" "$root/Libraries/VectLib/tests/data/odb/job1"
seed() {  # seed <target> <file>...
  mkdir -p "$seeds/$1"
  local t=$1
  shift
  for f in "$@"; do [ -f "$f" ] && cp "$f" "$seeds/$t/$(echo "${f#$root/}" | tr / _)"; done
  return 0
}
data=$root/Libraries/VectLib/tests/data
job=$data/odb/job1
seed dxf "$data"/dxf/*
seed dpf "$data"/dpf/*
seed ipc356 "$data"/ipc356/*
seed tester "$data"/tester/*
seed filetype "$data"/filetype/*
seed qmc "$data"/filetype/*.zip
seed polygontext "$root"/Libraries/Math2dLib/tests/data/*
seed odb_features $(find "$job" -name features)
seed odb_matrix "$job/matrix/matrix"
seed odb_stephdr $(find "$job" -name stephdr -o -name profile)
seed odb_attributes $(find "$job" -name attrlist -o -name userattr -o -name objextinfos)
seed odb_fonts "$job"/fonts/*
seed odb_wheels "$job"/wheels/*/dcodes
# Earlier findings, once made fixtures, seed their reader's target again.
for d in "$root"/Libraries/*/tests/data/fuzz/*/; do
  [ -d "$d" ] && seed "$(basename "$d")" "$d"*
done

targets=()
for t in "$bin"/fuzz_*; do
  name=$(basename "$t")
  [ "$name" = fuzz_make_seeds ] && continue
  targets+=("${name#fuzz_}")
done
[ -n "${TARGETS:-}" ] && read -ra targets <<<"$TARGETS"

run_one() {
  local t=$1
  local corpus=$run/corpus/$t findings=$root/fuzz/findings/$t
  mkdir -p "$corpus" "$findings"
  [ -d "$seeds/$t" ] && cp -n "$seeds/$t"/* "$corpus"/ 2>/dev/null || true
  local status=0
  ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$bin/fuzz_$t" -max_total_time="$secs" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$findings/" "$corpus" >"$run/logs/$t.log" 2>&1 || status=$?
  echo "$t $status" >"$run/logs/$t.status"
}
export -f run_one
export bin run seeds root secs
rm -f "$run"/logs/*.status
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one {}'

# Figures: executions, coverage (edges), features and corpus size per target.
{
  echo "| target | executions | exec/s | coverage (edges) | features | corpus | result |"
  echo "|---|---:|---:|---:|---:|---:|---|"
  for t in "${targets[@]}"; do
    log=$run/logs/$t.log
    execs=$(grep -ao 'stat::number_of_executed_units: [0-9]*' "$log" | tail -1 | awk '{print $2}')
    rate=$(grep -aE '^#[0-9]+' "$log" | grep -o 'exec/s: [0-9]*' | tail -1 | awk '{print $2}')
    line=$(grep -aE '^#[0-9]+' "$log" | grep -o 'cov: [0-9]* ft: [0-9]* corp: [0-9]*' | tail -1)
    cov=$(echo "$line" | awk '{print $2}')
    ft=$(echo "$line" | awk '{print $4}')
    corp=$(echo "$line" | awk '{print $6}')
    status=$(awk '{print $2}' "$run/logs/$t.status" 2>/dev/null || echo "?")
    result=ok
    if [ "$status" != 0 ]; then
      result="stopped (exit $status): $(grep -a -m1 -oE 'ERROR: [A-Za-z]+: [a-z -]+|runtime error: [a-z -]+' "$log" | head -1)"
    fi
    echo "| $t | ${execs:-?} | ${rate:-?} | ${cov:-?} | ${ft:-?} | ${corp:-?} | $result |"
  done
} | tee "$run/summary.md"
echo "Findings, if any: $root/fuzz/findings/<target>/"
# Any target that stopped on a finding fails the run.
! grep -qv ' 0$' "$run"/logs/*.status
