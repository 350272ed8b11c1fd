#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds and runs the whole test suite: the normal build, every fuzz target
# for a few seconds, then the same tests under AddressSanitizer and
# UndefinedBehaviorSanitizer. Every build directory is configured with all
# the options its stage needs, so an earlier build (scripts/demo.sh, a build
# by hand) cannot switch a stage off; a stage that runs no test fails.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh faketime socat groff man-db dpkg-dev telnet lintian python3 chromium binkd crashmail systemd iproute2 debhelper
jobs=$(nproc)
cxx=$(command -v g++)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_CXX_FLAGS= -DZARVO_WERROR=ON -DZARVO_TESTS=ON -DZARVO_FUZZ=OFF -DZARVO_MAN=ON -DZARVO_STATIC_RUNTIME=ON \
  -DZARVO_SOURCE_PACKAGE_TEST=ON >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build -j "$jobs" --output-on-failure --no-tests=error

# A longer run is scripts/fuzz.sh 600.
bash scripts/fuzz.sh

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer" \
  -DZARVO_WERROR=ON -DZARVO_TESTS=ON -DZARVO_FUZZ=OFF -DZARVO_MAN=ON -DZARVO_STATIC_RUNTIME=OFF \
  -DZARVO_SOURCE_PACKAGE_TEST=OFF >/dev/null
cmake --build build-asan -j "$jobs"
# faketime is preloaded ahead of the sanitizer runtime in the sped-up clock tests.
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:verify_asan_link_order=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan -j "$jobs" --output-on-failure --no-tests=error
