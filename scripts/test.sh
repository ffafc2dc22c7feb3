#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through ctest; then builds the test
# programs below the screens once more with AddressSanitizer and UndefinedBehaviorSanitizer
# (beside the first build folder, "<build>-asan") and runs them there. Any sanitizer report
# fails the run.
# ZANVOPOS_SKIP_SANITIZE=1 leaves the second pass out (a quick local run); so does a machine of
# fewer than four cores.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${ZANVOPOS_BUILD_DIR:-$root/build}"
export QT_QPA_PLATFORM=offscreen
bash "$root/scripts/install-deps.sh"

# Free disk, so a build that runs out of it is recognised at once in the log.
echo "disk before build: $(df -h "$root" | awk 'NR==2 {print $4 " free of " $2}')"
start=$SECONDS
ZANVOPOS_BUILD_DIR="$build" bash "$root/scripts/build.sh"
(cd "$build" && ctest --output-on-failure --parallel "$(nproc)" --timeout 300)
echo "tests: $((SECONDS - start)) s"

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

start=$SECONDS
asan="${ZANVOPOS_ASAN_BUILD_DIR:-$build-asan}"
# The programs of the instrumented pass: the headless layers, the widgets below the screens and
# the local backend (the end-to-end tests start it). Benchmarks are never built in this mode
# (CMakeLists.txt).
programs=(test_i18n test_core test_platform test_data test_ui test_localserver)
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
cmake -S "$root" -B "$asan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZANVO_SANITIZE=ON "${launcher[@]}" >/dev/null
cmake --build "$asan" --parallel "$(nproc)" --target "${programs[@]}" zanvopos-localserver
# halt_on_error: the first report ends the program, so the run fails. Leak checking is off:
# coroutines of the sync stream and of network calls that are still waiting when a test drops
# their owner are never resumed, so their frames (and the Qt objects they hold) are reported
# at exit; those reports would drown anything else.
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=0:detect_leaks=0:check_initialization_order=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
# Each program runs whole (one process, not one per test as ctest does): the instrumented start
# of a Qt program is slow, and the programs run side by side.
failed=0
pids=()
for p in "${programs[@]}"; do
  ( cd "$asan" && "bin/$p" --gtest_brief=1 >"$asan/$p.log" 2>&1 ) &
  pids+=($!)
done
for i in "${!programs[@]}"; do
  if wait "${pids[$i]}"; then
    echo "sanitizer pass: ${programs[$i]} passed"
  else
    failed=1
    echo "sanitizer pass: ${programs[$i]} FAILED; its output:"
    tail -n 80 "$asan/${programs[$i]}.log"
  fi
done
echo "sanitizer pass: $((SECONDS - start)) s"
exit "$failed"
