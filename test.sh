#!/usr/bin/env bash
# Everything: installs what is missing, builds the presets and runs every
# test: unit natively and under the sanitizers, end to end under 64-bit and
# 32-bit Wine, the fuzz and benchmark smoke runs.
#
# The Wine suites spend much of their time waiting, so they run beside the
# builds and unit suites that need the processors: the 32-bit prefix (minutes
# under emulation) is set up from the start, both Wine suites start once the
# win32, win64 and native builds are there, while the sanitizer builds and
# their unit suites go on. Each step prints its lines as one block when it
# ends; a table of the steps (start, end, wall and processor seconds) and the
# totals of passed and failed tests close the run.
set -uo pipefail
cd "$(dirname "$0")"
jobs=${JOBS:-2}
scripts/install-deps.sh || exit 1

start=$(date +%s)
steps=$PWD/build/test-steps   # each step's output, times and test counts
rm -rf "$steps"; mkdir -p "$steps"
trap 'kill $(jobs -p) 2>/dev/null' INT TERM

now() { echo $(( $(date +%s) - start )); }
# Prints standard input as one block, never interleaved with another step's.
say() { flock "$steps/print.lock" cat; }
failed_step() { echo "$1" >>"$steps/failed"; }

# step <slug> <command...>: runs the command with its output in
# $steps/<slug>.log; adds a row to the table. Returns the command's status.
step() {
  local slug=$1; shift
  local t0; t0=$(now)
  /usr/bin/time -f '%U %S' -o "$steps/$slug.time" "$@" >"$steps/$slug.log" 2>&1
  local status=$?
  local cpu; cpu=$(tail -1 "$steps/$slug.time" 2>/dev/null | awk '{printf "%.0f", $1 + $2}')
  printf '%-34s %6s %6s %6s %6s\n' "$slug" "$t0" "$(now)" "$(( $(now) - t0 ))" "${cpu:-?}" >>"$steps/table"
  return $status
}

build() {  # preset [configure arguments...]
  local t0; t0=$(now)
  step "build-$1" bash -c 'cmake --preset "$1" "${@:3}" && cmake --build --preset "$1" -j "$2"' _ "$1" "$jobs" "${@:2}"
  local status=$?
  {
    echo "build $1: $([ $status = 0 ] && echo ok || echo FAILED) in $(( $(now) - t0 )) s"
    [ $status = 0 ] || tail -40 "$steps/build-$1.log"
  } | say
  [ $status = 0 ] || failed_step "build $1"
  echo $status >"$steps/built-$1"
  return $status
}

# suite <slug> <title> <ctest arguments...>: one ctest run; its summary lines,
# and on failure the end of its output, under its title.
suite() {
  local slug=$1 title=$2; shift 2
  local t0; t0=$(now)
  step "$slug" ctest "$@" --output-on-failure
  local status=$?
  local out=$steps/$slug.log
  local line; line=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$out" | tail -1)
  {
    grep -E 'tests passed|\(Failed\)|\*\*\*|Not Run' "$out" | sed "s|^|$title: |"
    if [ $status != 0 ]; then
      tail -80 "$out"
      echo "$title: FAILED, ctest exited with status $status"
    fi
    [ -n "$line" ] || echo "$title: FAILED, ctest printed no summary of its tests"
    echo "$title: $(( $(now) - t0 )) s"
  } | say
  if [ -n "$line" ]; then
    local total fail
    total=$(echo "$line" | sed -E 's/.*out of ([0-9]+).*/\1/')
    fail=$(echo "$line" | sed -E 's/.* ([0-9]+) tests failed.*/\1/')
    echo "$((total - fail)) $fail" >>"$steps/counts"
  fi
  [ $status = 0 ] && [ -n "$line" ] || { failed_step "$title"; return 1; }
}

not_run() {  # title, reason: a suite skipped because what it needs failed
  echo "$1: FAILED, not run: $2" | say
  failed_step "$1"
}

wine32=0
/usr/lib/wine/wine --version >/dev/null 2>&1 && wine32=1

# Waits until build <preset> has ended; true when it succeeded.
built() {
  until [ -f "$steps/built-$1" ]; do sleep 2; done
  [ "$(cat "$steps/built-$1")" = 0 ]
}

# The shipped i686 build under 32-bit Wine (WOW64), with the helper programs
# of the win64 build. Its prefix needs nothing built, only the test list of
# the native build, so it is set up beside the builds; the suite then runs
# without that set-up (-FS), two tests at a time.
i686_lane() {
  local title="end to end i686 (win32 under 32-bit Wine, WOW64)"
  suite i686-prefix "end to end i686: prefix set-up" --test-dir build/native -R '^i686_prefix_setup$' ||
    { not_run "$title" "its prefix set-up failed"; return; }
  built win32 && built win64 && built native || { not_run "$title" "a build it needs failed"; return; }
  suite i686-signing "end to end i686: signing" --test-dir build/native -R '^i686_signing_setup$' ||
    { not_run "$title" "its signing failed"; return; }
  suite i686 "$title" --test-dir build/native -L i686 -E '^i686_(prefix|signing)_setup$' -FS '^wine32_prefix$' -j 2
}
lanes=()
# Each Wine suite leaves a mark when it has ended (or was not run), for the
# benchmarks that follow them.
if [ $wine32 = 0 ]; then
  echo "end to end i686: not run, 32-bit Wine is not available here (see the line of install-deps above)" | say
  touch "$steps/ended-i686"
elif step configure-native cmake --preset native; then
  { i686_lane; touch "$steps/ended-i686"; } &
  lanes+=($!)
else
  tail -40 "$steps/configure-native.log" | say
  not_run "end to end i686" "the native preset did not configure"
  touch "$steps/ended-i686"
fi

build win32; win32_ok=$?
[ $win32_ok = 0 ] && ls -l build/win32/vellox.exe | awk '{print "i686 executable: " $5 " bytes"}' | say
# The build machine's tools are the same for both Windows presets: win64
# uses the ones win32 has just built instead of building its own.
build win64 -DVELLOX_HOST_TOOLS_DIR="$PWD/build/win32/host-tools"; win64_ok=$?
build native; native_ok=$?

# End to end under 64-bit Wine: one prefix and display, tests in sequence.
if [ $win32_ok = 0 ] && [ $win64_ok = 0 ] && [ $native_ok = 0 ]; then
  { suite e2e "end to end (win64 under Wine, static checks of both builds)" --test-dir build/native -L e2e -j 1
    touch "$steps/ended-e2e"; } &
  lanes+=($!)
else
  not_run "end to end (win64 under Wine)" "a build it needs failed"
  touch "$steps/ended-e2e"
fi

# The benchmarks print figures and fail nothing; this only shows they run.
# After the Wine suites: it rebuilds (nothing) in the folders they read. It
# runs mostly one Wine process at a time, beside the sanitizer builds' end
# and the fuzzing.
bench_lane() {
  until [ -f "$steps/ended-e2e" ] && [ -f "$steps/ended-i686" ]; do sleep 1; done
  step bench bench/run.sh --smoke
  local status=$?
  {
    echo "benchmarks (smoke run, figures not judged):"
    sed 's/^/  /' "$steps/bench.log"
    [ $status = 0 ] || echo "  the benchmark smoke run did not complete (status $status; it fails nothing)"
  } | say
}
bench_lane &
lanes+=($!)

# Meanwhile the processors build and run the unit suites.
if [ $native_ok = 0 ]; then
  suite unit-native "unit (native)" --test-dir build/native -L unit -j "$jobs"
else
  not_run "unit (native)" "the native build failed"
fi
# The ASan suite (short processes, much of it start-up) runs beside the TSan
# build.
asan_suite=
if build native-asan; then
  suite unit-asan "unit (ASan/UBSan)" --test-dir build/native-asan -L unit -j "$jobs" &
  asan_suite=$!
fi
build native-tsan && suite unit-tsan "unit (TSan)" --test-dir build/native-tsan -L unit -j "$jobs"
[ -z "$asan_suite" ] || wait "$asan_suite"

# Fuzzing smoke: each target a few seconds from its corpus; a finding fails the run.
step fuzz fuzz/run.sh --seconds 5
status=$?
{
  echo "fuzzing (smoke run, 5 s per target):"
  sed 's/^/  /' "$steps/fuzz.log"
  [ $status = 0 ] || echo "  fuzzing: FAILED, a target found a fault or did not run (inputs under build/fuzz/findings/)"
} | say
[ $status = 0 ] || failed_step "fuzzing"
for lane in "${lanes[@]}"; do wait "$lane"; done

echo "steps (seconds from the start; processor time of the step's own processes):"
printf '  %-34s %6s %6s %6s %6s\n' step start end wall cpu
sed 's/^/  /' "$steps/table"
echo "total time: $(now) s"
passed=0; failed=0
if [ -f "$steps/counts" ]; then
  while read -r p f; do passed=$((passed + p)); failed=$((failed + f)); done <"$steps/counts"
fi
echo "$passed passed, $failed failed"
if [ -s "$steps/failed" ]; then
  echo "test.sh: FAILED (see the lines marked FAILED above: $(paste -sd, "$steps/failed" | sed 's/,/, /g'))"
  exit 1
fi
exit 0
