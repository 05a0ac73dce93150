#!/usr/bin/env bash
# Runs every test: the formatting and the interface's lint, the core tests, the packages, the
# interface, browser and window tests, then the core tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer and the fuzz targets (libFuzzer, same sanitizers). Each part is
# built once: the sanitizer build embeds the interface the main build made and holds the fuzz
# targets too (one clang build serves both). It, the formatting and the lint run at the lowest
# priority beside the stages that follow the main build, which leave a core idle while they wait
# on a browser or a window, so that the whole run stays within 30 minutes on a machine with two
# cores. Each stage's time is printed as it ends and all of them at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="$(nproc)"

times="$(mktemp)"
sanitizer_log="$(mktemp)"
sanitizer_build=""
checks_log="$(mktemp)"
checks_run=""
fuzz_logs="$(mktemp -d)"
run_start=$SECONDS
finish() {
  [[ -n "$sanitizer_build" ]] && kill -- "-$sanitizer_build" 2>/dev/null || true
  [[ -n "$checks_run" ]] && kill -- "-$checks_run" 2>/dev/null || true
  echo
  echo "Time per stage:"
  cat "$times"
  printf '%6d s  the whole run\n' $((SECONDS - run_start))
  rm -rf "$times" "$sanitizer_log" "$checks_log" "$fuzz_logs"
}
trap finish EXIT

# Runs one stage, a function below, and notes its time.
stage() {
  local start=$SECONDS
  echo "==> $1"
  "$@"
  printf '%6d s  %s\n' $((SECONDS - start)) "$1" | tee -a "$times"
}

# Without debug information: GCC's code is the same with or without it, the packages strip it,
# and it is some 40% of the compile time.
build() {
  scripts/setup.sh build -DQUILLSTACK_BENCH=ON "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG"
}

# Formatting: the core with clang-format, the interface with Prettier.
formatting() {
  git ls-files 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'tools/*.cpp' |
    xargs clang-format --dry-run --Werror
  (cd interface && npx prettier --check . >/dev/null) || {
    echo "interface files need Prettier (npm run format)"
    return 1
  }
}

# Runs a command beside the stages, in a session of its own (so that a failed run ends it with
# all its children), at the lowest priority. The kernel shares the cores between sessions first
# (autogroups) and only then by nice value within each: the session's own share is lowered too,
# else it takes half of the cores from the stages however nice its processes are.
lowest() {
  nice -n 19 setsid bash -c '[[ -w /proc/self/autogroup ]] && echo 19 >/proc/self/autogroup; exec "$@"' lowest "$@"
}

# The formatting, then the interface's lint: ESLint over its program and tests (npm run lint
# allows no warning either), so that any finding fails the run. Like the sanitizer build, they
# run at the lowest priority beside the stages that follow, on what they leave of the cores,
# and are waited for after the interface's tests.
start_checks() {
  checks_start=$SECONDS
  lowest bash -c "set -euo pipefail; $(declare -f formatting); formatting; cd interface && npm run lint --silent" \
    >"$checks_log" 2>&1 &
  checks_run=$!
}

checks_wait() {
  local status=0
  wait "$checks_run" || status=$?
  checks_run=""
  cat "$checks_log"
  printf '%6d s  formatting and lint, from their start beside the stages above\n' $((SECONDS - checks_start)) >>"$times"
  return "$status"
}

core_tests() {
  ctest --test-dir build --output-on-failure -j "$jobs"
}

# The Debian package and the archive: built, validated, installed, run and removed.
packages() {
  scripts/test-packages.sh build
}

# One clang build with AddressSanitizer and UndefinedBehaviorSanitizer for the tests, whose code
# also carries libFuzzer's coverage hooks so that the fuzz targets link against the same objects.
# It takes mostly what the other stages leave of the cores (see lowest); on two cores it still
# slows the interface's tests by about a sixth while it runs.
start_sanitizer_build() {
  sanitizer_start=$SECONDS
  CC=clang CXX=clang++ lowest scripts/setup.sh build-sanitize -DQUILLSTACK_SANITIZE=ON \
    -DQUILLSTACK_FUZZ=ON -DCMAKE_BUILD_TYPE=Debug -DQUILLSTACK_INTERFACE_DIST="$PWD/build/interface-dist" \
    >"$sanitizer_log" 2>&1 &
  sanitizer_build=$!
}

# Waits for the sanitizer build and shows the end of what it printed (all of it on a failure).
sanitizer_build_wait() {
  local status=0
  wait "$sanitizer_build" || status=$?
  sanitizer_build=""
  if ((status == 0)); then tail -n 5 "$sanitizer_log"; else cat "$sanitizer_log"; fi
  printf '%6d s  sanitizer_build, from its start beside the stages above\n' $((SECONDS - sanitizer_start)) >>"$times"
  return "$status"
}

sanitizer_tests() {
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-sanitize --output-on-failure -j "$jobs"
}

# Each fuzz target runs for 30 s from the corpus in tests/fuzz/corpus, the two side by side on a
# core each; a crash, a leak or an input that takes over 10 s fails the run. New inputs go to a
# scratch folder, not the corpus.
fuzz() {
  local target run status=0
  local -a runs=()
  for target in router restore; do
    (
      scratch="$(mktemp -d)"
      trap 'rm -rf "$scratch"' EXIT
      ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
        "build-sanitize/${target}_fuzz" -max_total_time=30 -timeout=10 -rss_limit_mb=4096 \
        -dict=tests/fuzz/json.dict -print_final_stats=1 "$scratch" "tests/fuzz/corpus/$target"
    ) >"$fuzz_logs/$target.log" 2>&1 &
    runs+=("$!")
  done
  for run in "${runs[@]}"; do wait "$run" || status=$?; done
  for target in router restore; do
    echo "--- $target"
    cat "$fuzz_logs/$target.log"
  done
  return "$status"
}

interface_tests() {
  scripts/test-interface.sh build
}

stage build
start_sanitizer_build
start_checks
stage core_tests
stage packages
stage interface_tests
stage checks_wait
stage sanitizer_build_wait
stage sanitizer_tests
stage fuzz
