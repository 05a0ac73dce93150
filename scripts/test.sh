#!/usr/bin/env bash
# Runs every test: the core tests, the core tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer, then the interface, browser and window tests.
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

scripts/setup.sh build-sanitize -DQUILLSTACK_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-sanitize --output-on-failure -j "$jobs"

if [ -x scripts/test-interface.sh ]; then
  scripts/test-interface.sh build
fi
