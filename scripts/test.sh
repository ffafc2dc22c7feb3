#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through ctest; then builds every test
# program once more with AddressSanitizer and UndefinedBehaviorSanitizer (beside the first build
# folder, "<build>-asan") and runs them there, leak checks included. Any sanitizer report fails
# the run.
# The second pass runs when CI=true (as .ci/run is called) or ZANVOPOS_SANITIZE=1; a plain run
# ends after the first, so a newcomer gets a quick answer. ZANVOPOS_SKIP_SANITIZE=1 leaves it out
# even in CI; so does a machine of fewer than four cores.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${ZANVOPOS_BUILD_DIR:-$root/build}"
export QT_QPA_PLATFORM=offscreen
bash "$root/scripts/install-deps.sh"

# Free disk, so a build that runs out of it is recognised at once in the log.
free_disk() { df -h "$root" | awk 'NR==2 {print $4 " free of " $2}'; }
echo "disk before build: $(free_disk)"
# A CI machine is gone after the run, so what the compiler cache would store there only takes
# disk (half a gigabyte or more) from the builds: in CI a cache that holds something is read and
# not written, and an empty one is not used.
if [[ "${CI:-}" == true ]] && command -v ccache >/dev/null; then
  if [[ -z "$(find "$(ccache -k cache_dir)" -mindepth 2 -type f -print -quit 2>/dev/null)" ]]; then
    export ZANVOPOS_NO_CCACHE=1
    echo "compiler cache empty: not used"
  else
    export CCACHE_READONLY=1
    echo "compiler cache: read only"
  fi
fi
# In CI a compiler warning fails the build; a local run only shows it.
werror=OFF
[[ "${CI:-}" == true ]] && werror=ON
start=$SECONDS
ZANVOPOS_BUILD_DIR="$build" bash "$root/scripts/build.sh" -DZANVO_WERROR="$werror"
# The timeout is a net for a test that hangs, not a speed limit: the heaviest test (200 child
# processes killed at random moments) takes about 100 s on a quiet machine and went over 300 s
# beside a CPU hog and other builds.
(cd "$build" && ctest --output-on-failure --parallel "$(nproc)" --timeout 1800)
echo "tests: $((SECONDS - start)) s"

if [[ "${CI:-}" != true && "${ZANVOPOS_SANITIZE:-0}" != 1 ]]; then
  echo "sanitizer pass not run (it runs with CI=true or ZANVOPOS_SANITIZE=1)"
  exit 0
fi
if [[ "${ZANVOPOS_SKIP_SANITIZE:-0}" == 1 ]]; then
  echo "sanitizer pass skipped (ZANVOPOS_SKIP_SANITIZE=1)"
  exit 0
fi
# A second whole build and test run doubles the time: on a machine of fewer than four cores it
# would not fit the time a CI run is given, so it is left out there and said so.
if (( $(nproc) < 4 )); then
  echo "sanitizer pass skipped: $(nproc) cores (it needs 4 or more to finish in time)"
  exit 0
fi

# In CI the first build has served once its tests have run: its programs and objects (over a
# gigabyte) are removed, so the instrumented build fits on a machine with little disk free.
if [[ "${CI:-}" == true ]]; then
  rm -rf "$build"
  echo "first build removed; disk before the sanitizer build: $(free_disk)"
fi

start=$SECONDS
asan="${ZANVOPOS_ASAN_BUILD_DIR:-$build-asan}"
# The programs of the instrumented pass: every test program. Benchmarks are never built in this
# mode (CMakeLists.txt).
programs=(test_i18n test_core test_platform test_data test_ui test_localserver test_features test_app)
# The longest programs are split into this many processes (GoogleTest shards) run side by side,
# so the pass takes about as long as its slowest piece.
declare -A shards=([test_data]=3 [test_localserver]=2 [test_features]=6 [test_app]=2)
# Programs run with leak checks off, each with its reason (none: every program is checked).
declare -A noleaks=()
# Tests left out of this pass only, each with its reason.
declare -A skip=(
  # 200 child processes killed with SIGKILL at random moments: two minutes instrumented, for a
  # check of the database file's consistency, which the sanitizers do not look at; the sale
  # path it drives runs instrumented in the sale service tests.
  [test_data]="SaleCrash.*"
)
launcher=()
[[ "${ZANVOPOS_NO_CCACHE:-0}" != 1 ]] && command -v ccache >/dev/null &&
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
cmake -S "$root" -B "$asan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZANVO_SANITIZE=ON -DZANVO_WERROR="$werror" "${launcher[@]}" >/dev/null
# zanvopos and the local backend are instrumented too: the tests start them.
cmake --build "$asan" --parallel "$(nproc)" --target "${programs[@]}" zanvopos-localserver zanvopos
echo "disk after the sanitizer build: $(free_disk)"
# halt_on_error: the first report ends the program, so the run fails. Reports of every process
# (the test programs and the programs they start) are written under $reports, and any file
# there fails the run: a child's report would otherwise end only in its own output.
# Leaks are checked at each exit; a one-off report of a third-party library at exit would be
# listed, with its reason, in scripts/lsan-suppressions.txt (empty now).
reports="$asan/sanitizer-reports"
rm -rf "$reports"
mkdir -p "$reports"
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=0:detect_leaks=1:check_initialization_order=1:log_path=$reports/asan"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan-suppressions.txt:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:log_path=$reports/ubsan"
# Each program (or shard of one) runs whole in one process, not one per test as ctest does: the
# instrumented start of a Qt program is slow, and the processes run side by side.
failed=0
names=()
pids=()
for p in "${programs[@]}"; do
  total="${shards[$p]:-1}"
  for ((i = 0; i < total; i++)); do
    name="$p"
    shard=()
    if ((total > 1)); then
      name="$p[$((i + 1))/$total]"
      shard=(env GTEST_TOTAL_SHARDS="$total" GTEST_SHARD_INDEX="$i")
    fi
    filter=()
    [[ -n "${skip[$p]:-}" ]] && filter=(--gtest_filter="-${skip[$p]}")
    [[ -n "${noleaks[$p]:-}" ]] && shard=(env "ASAN_OPTIONS=$ASAN_OPTIONS:detect_leaks=0" "${shard[@]}")
    log="$asan/$p.$i.log"
    ( cd "$asan" && "${shard[@]}" "bin/$p" --gtest_brief=1 "${filter[@]}" >"$log" 2>&1 ) &
    names+=("$name|$log")
    pids+=($!)
  done
done
for i in "${!pids[@]}"; do
  name="${names[$i]%%|*}"
  log="${names[$i]#*|}"
  if wait "${pids[$i]}"; then
    echo "sanitizer pass: $name passed"
  else
    failed=1
    echo "sanitizer pass: $name FAILED; its output:"
    tail -n 80 "$log"
  fi
done
shopt -s nullglob
for f in "$reports"/*; do
  failed=1
  echo "sanitizer pass: report $(basename "$f"):"
  head -n 120 "$f"
done
echo "sanitizer pass: $((SECONDS - start)) s"
exit "$failed"
