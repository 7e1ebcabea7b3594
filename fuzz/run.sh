#!/usr/bin/env bash
# Builds the fuzz targets (preset "fuzz", clang) and runs each for a time or
# a number of executions, JOBS (2) at a time, from its seed corpus in
# fuzz/corpus/<target> plus whatever earlier runs added in
# build/fuzz/corpus/<target>. Prints one line per target: executions,
# coverage (libFuzzer's cov and ft figures), corpus size and findings.
# Findings (crash, leak, timeout or out-of-memory inputs) land in
# build/fuzz/findings/<target>/; the exit status is 1 when there is one.
#
#   fuzz/run.sh [--seconds N | --runs N] [target...]
set -uo pipefail
cd "$(dirname "$0")/.."

all_targets=(command_line embedded_information embedded_signature format manifest registry_version pe_resources signed_image cabinet_writer)
limit=(-max_total_time=60)
targets=()
while [ $# -gt 0 ]; do
  case $1 in
    --seconds) limit=(-max_total_time="$2"); shift 2 ;;
    --runs) limit=(-runs="$2"); shift 2 ;;
    -h|--help) sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) targets+=("$1"); shift ;;
  esac
done
[ ${#targets[@]} = 0 ] && targets=("${all_targets[@]}")

# The largest input worth trying: a few hundred arguments or manifest
# entries; for the information block, a tail longer than the window read.
max_len_of() {
  case $1 in
    embedded_information) echo 4400 ;;
    registry_version) echo 600 ;;
    format) echo 2048 ;;
    pe_resources|signed_image|embedded_signature) echo 8192 ;;
    cabinet_writer) echo 70000 ;;  # past two block boundaries
    *) echo 512 ;;
  esac
}

if ! { cmake --preset fuzz >build-fuzz.log 2>&1 && cmake --build --preset fuzz -j "${JOBS:-2}" >>build-fuzz.log 2>&1; }; then
  tail -40 build-fuzz.log
  echo "fuzz: build FAILED"
  exit 1
fi
rm -f build-fuzz.log

# One target's run; its line (and, on a finding, its details) goes to
# build/fuzz/logs/<target>.result, its status to <target>.status.
run_target() {
  local target=$1
  local binary=build/fuzz/fuzz/${target}_fuzz
  local out=build/fuzz/logs/$target.result
  mkdir -p build/fuzz/logs
  if [ ! -x "$binary" ]; then echo "$target: no such fuzz target" >"$out"; echo 1 >"${out%.result}.status"; return; fi
  local corpus=build/fuzz/corpus/$target
  local findings=build/fuzz/findings/$target
  local log=build/fuzz/logs/$target.log
  mkdir -p "$corpus" "$findings"
  rm -f "$findings"/*
  local t0; t0=$(date +%s)
  "$binary" "${limit[@]}" -max_len="$(max_len_of "$target")" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" "fuzz/corpus/$target" >"$log" 2>&1
  local status=$?
  local seconds=$(( $(date +%s) - t0 ))
  local executions; executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  [ -z "$executions" ] && executions=$(grep -oE '^#[0-9]+' "$log" | tail -1 | tr -d '#')
  local last; last=$(grep -E '^#[0-9]+.*cov: ' "$log" | tail -1)
  local cov ft corp
  cov=$(echo "$last" | sed -nE 's/.*cov: ([0-9]+).*/\1/p')
  ft=$(echo "$last" | sed -nE 's/.*ft: ([0-9]+).*/\1/p')
  corp=$(echo "$last" | sed -nE 's/.*corp: ([0-9]+)\/.*/\1/p')
  local found; found=$(ls "$findings" 2>/dev/null)
  local result=1
  {
    if [ $status = 0 ] && [ -z "$found" ]; then
      result=0
      printf '%-22s %12s executions in %5s s  cov %-5s ft %-6s corpus %-5s %s\n' \
        "$target:" "${executions:-?}" "$seconds" "${cov:-?}" "${ft:-?}" "${corp:-?}" "no findings"
    else
      printf '%-22s %12s executions in %5s s  cov %-5s ft %-6s corpus %-5s %s\n' \
        "$target:" "${executions:-?}" "$seconds" "${cov:-?}" "${ft:-?}" "${corp:-?}" \
        "FINDING (exit $status): ${found:-no input saved}"
      grep -E 'invariant broken|ERROR: |SUMMARY|runtime error' "$log" | head -5 | sed 's/^/    /'
      echo "    log: $log; reproduce: $binary $findings/<file>"
    fi
  } >"$out"
  echo $result >"${out%.result}.status"
}

# The targets run side by side, as many at a time as there are processors
# for them (JOBS, else 2): each is one process on one processor. Their lines
# come in the order of the targets.
parallel=${JOBS:-2}
running=0
for target in "${targets[@]}"; do
  rm -f "build/fuzz/logs/$target.result" "build/fuzz/logs/$target.status"
  run_target "$target" &
  running=$((running + 1))
  if [ $running -ge "$parallel" ]; then wait -n; running=$((running - 1)); fi
done
wait
overall=0
for target in "${targets[@]}"; do
  cat "build/fuzz/logs/$target.result"
  [ "$(cat "build/fuzz/logs/$target.status" 2>/dev/null)" = 0 ] || overall=1
done
exit $overall
