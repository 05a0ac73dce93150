#!/usr/bin/env bash
# Runs every test: the core tests, the core tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer, the fuzz targets (libFuzzer, same sanitizers), then the interface,
# browser and window tests. Each part is built once: the sanitizer build embeds the interface
# the main build made and holds the fuzz targets too (one clang build serves both), so that
# the whole run stays within 45 minutes on a machine with two cores.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="$(nproc)"

scripts/setup.sh build

# Formatting: the core with clang-format, the interface with Prettier.
git ls-files 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'tools/*.cpp' |
  xargs clang-format --dry-run --Werror
(cd interface && npx prettier --check . >/dev/null) || { echo "interface files need Prettier (npm run format)"; exit 1; }

ctest --test-dir build --output-on-failure -j "$jobs"

# The Debian package and the archive: built, validated, installed, run and removed.
scripts/test-packages.sh build

# One clang build with AddressSanitizer and UndefinedBehaviorSanitizer for the tests, whose code
# also carries libFuzzer's coverage hooks so that the fuzz targets link against the same objects.
CC=clang CXX=clang++ scripts/setup.sh build-sanitize -DQUILLSTACK_SANITIZE=ON -DQUILLSTACK_FUZZ=ON \
  -DCMAKE_BUILD_TYPE=Debug -DQUILLSTACK_INTERFACE_DIST="$PWD/build/interface-dist"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-sanitize --output-on-failure -j "$jobs"

# Each fuzz target runs for 30 s from the corpus in tests/fuzz/corpus; a crash, a leak or an
# input that takes over 10 s fails the run. New inputs go to a scratch folder, not the corpus.
for target in router restore; do
  scratch="$(mktemp -d)"
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    "build-sanitize/${target}_fuzz" -max_total_time=30 -timeout=10 -rss_limit_mb=4096 \
    -dict=tests/fuzz/json.dict -print_final_stats=1 "$scratch" "tests/fuzz/corpus/$target"
  rm -rf "$scratch"
done

if [ -x scripts/test-interface.sh ]; then
  scripts/test-interface.sh build
fi
