#!/usr/bin/env bash
# Sets up, builds and runs every test: the normal build, then the libraries without Qt once
# more under AddressSanitizer and UndefinedBehaviorSanitizer, then the window tests under the
# same sanitizers in a build of their own (scripts/sanitize-windows), then a short pass of
# every fuzz target (scripts/fuzz). From cold (no ccache) on two cores the whole run takes
# about 41 minutes.
set -uo pipefail
cd "$(dirname "$0")"
./scripts/setup || { echo "tests: setup failed"; exit 1; }

export QT_QPA_PLATFORM=offscreen
export QTWEBENGINE_DISABLE_SANDBOX=1
export QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1

passed=0
failed=0
status=0
# Adds the counts of a ctest log to the totals; false when it holds no summary or a failure.
count_tests() {  # LOG
  local line total fails
  line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$1" | tail -1)
  [[ -n "$line" ]] || return 1
  fails=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$line")
  total=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\2/' <<<"$line")
  passed=$((passed + total - fails))
  failed=$((failed + fails))
  ((fails == 0))
}
# Shows a run's output without the lines of tests that passed and of build steps.
quiet() { grep -vE '^ *([0-9]+/[0-9]+ Test +#[0-9]+: .* Passed|Start +[0-9]+:)|^\[[0-9]+/[0-9]+\] ' || true; }

run_suite() {  # NAME BUILD_DIR CMAKE_OPTIONS...
  local name=$1 dir=$2; shift 2
  echo "== $name: build"
  if ! ./scripts/build "$dir" "$@"; then
    echo "== $name: build failed"
    status=1
    return
  fi
  echo "== $name: tests"
  local log="$dir/ctest.log"
  ctest --test-dir "$dir" --output-on-failure -j"$(nproc)" --timeout 600 2>&1 | tee "$log" | quiet
  if ! grep -qE 'tests passed, [0-9]+ tests? failed out of' "$log"; then
    echo "== $name: ctest printed no summary"
  fi
  count_tests "$log" || status=1
}

# The main build compiles every benchmark too (they are not run here), so that none rots
# unnoticed: sixteen small programs on the libraries already built, a few minutes from cold
# on two cores and seconds from ccache.
run_suite "main" build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRENVO_BENCH=ON
run_suite "sanitizers" build-asan -DCMAKE_BUILD_TYPE=Debug -DBRENVO_WITH_QT=OFF -DBRENVO_SANITIZE=ON

# The window tests under the sanitizers (their own build tree, build-asan-qt).
echo "== windows under the sanitizers: build and tests"
mkdir -p build-asan-qt
./scripts/sanitize-windows 2>&1 | tee build-asan-qt/windows.log | quiet
windows_status=${PIPESTATUS[0]}
if ! count_tests build-asan-qt/windows.log || ((windows_status != 0)); then
  echo "== windows under the sanitizers: failed"
  status=1
fi

# Every fuzz target for a short while over its corpus, so a fault found once stays fixed.
echo "== fuzz: build and run each target for 20 s"
if ./scripts/fuzz all 20; then
  echo "== fuzz: passed"
else
  echo "== fuzz: failed"
  status=1
fi

echo "tests: $passed passed, $failed failed"
exit $status
