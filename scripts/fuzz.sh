#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the libFuzzer targets (in build-fuzz) and runs each for a bounded
# time: scripts/fuzz.sh [seconds per target] [target...], 5 s each by default.
# The committed seeds in fuzz/corpus/<target> are read, never written: what a
# run discovers goes to build-fuzz/corpus/<target>, and a crashing input to
# build-fuzz/crashes/ (turn each into a regression test under tests/).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-5}
bash scripts/deps.sh clang clang-rt
cxx=$(command -v clang++ || command -v clang++-14)
jobs=$(nproc)

cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_CXX_FLAGS= -DZARVO_WERROR=ON -DZARVO_FUZZ=ON -DZARVO_TESTS=OFF \
  -DZARVO_MAN=OFF >/dev/null
# Every fuzz/NAME_fuzz.cc is a target; `scripts/fuzz.sh N NAME...` runs only those.
targets=()
for source in fuzz/*_fuzz.cc; do
  name=$(basename "$source" _fuzz.cc)
  if [ $# -le 1 ] || [[ " ${*:2} " == *" $name "* ]]; then targets+=("$name"); fi
done
# Inputs up to 8 KiB; smaller where one input plays a whole run or reads whole
# files, so that a long run gets through millions of them (the line reader's
# repeat pieces make files longer than their input).
declare -A maxLen=([line_file]=4096 [script_player]=1024 [response_validator]=512
  [answer_editor]=512 [register_scan]=1024 [settings]=1024 [sysop_answers]=2048
  [sysop_letters]=2048 [sysop_register]=2048)
cmake --build build-fuzz -j "$jobs" --target "${targets[@]/%/_fuzz}" >/dev/null

mkdir -p build-fuzz/crashes
status=0
for t in "${targets[@]}"; do
  mkdir -p "build-fuzz/corpus/$t"
  log="build-fuzz/$t.log"
  if UBSAN_OPTIONS=print_stacktrace=1 "build-fuzz/fuzz/${t}_fuzz" \
      -max_total_time="$seconds" -max_len="${maxLen[$t]:-8192}" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="build-fuzz/crashes/$t-" \
      "build-fuzz/corpus/$t" $( [ -d "fuzz/corpus/$t" ] && echo "fuzz/corpus/$t" ) >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    cov=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1 | cut -d' ' -f2)
    if [[ "$runs" =~ ^[0-9]+$ ]] && [ "$runs" -gt 0 ]; then
      echo "fuzz $t: $runs executions in ${seconds}s, coverage ${cov:-?} edges, no failure"
    else
      # A target that ran nothing has tested nothing.
      echo "fuzz $t: FAILED, no input was run, see $log"
      tail -n 30 "$log"
      status=1
    fi
  else
    echo "fuzz $t: FAILED, see $log and build-fuzz/crashes/"
    tail -n 30 "$log"
    status=1
  fi
done
exit $status
