#!/usr/bin/env bash
# Builds the libFuzzer targets of the input readers with clang and runs each for SECONDS (default 60), four at a
# time, from the seed corpus in fuzz/corpus/<target>/ and the dictionary in fuzz/dict/. New interesting inputs go to
# build-fuzz/corpus/<target>/; a crash, hang (>10 s for one input) or sanitizer report leaves its input in
# build-fuzz/findings/<target>/.
# Usage: scripts/fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
shift || true
targets=("$@")
[ "${#targets[@]}" -gt 0 ] || targets=(fuzz_index fuzz_entry fuzz_markdown fuzz_registry fuzz_localapps fuzz_versions fuzz_signature)
build=build-fuzz

# The project's own packages, plus clang and its fuzzing runtime, which only this script needs.
scripts/install-deps.sh
if ! command -v clang++ >/dev/null || ! dpkg-query -W -f='${Status}' libclang-rt-14-dev 2>/dev/null | grep -q "install ok installed"; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends clang libclang-rt-14-dev
fi
CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_WERROR=ON -DVELMORA_FUZZ=ON -DVELMORA_APP=OFF \
  -DVELMORA_BENCH=OFF >/dev/null
cmake --build "$build" --parallel 4 --target "${targets[@]}"

export ASAN_OPTIONS="detect_leaks=0:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
export QT_QPA_PLATFORM=offscreen
status=0
pids=()
for target in "${targets[@]}"; do
  mkdir -p "$build/corpus/$target" "$build/findings/$target"
  case "$target" in
    fuzz_markdown) dict=fuzz/dict/markdown.dict ;;
    fuzz_versions) dict=fuzz/dict/versions.dict ;;
    fuzz_signature) dict=fuzz/dict/signature.dict ;;
    *) dict=fuzz/dict/json.dict ;;
  esac
  (
    "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -max_len=65536 \
      -artifact_prefix="$build/findings/$target/" -print_final_stats=1 -dict="$dict" \
      "$build/corpus/$target" "fuzz/corpus/$target" >"$build/findings/$target.log" 2>&1
  ) &
  pids+=($!)
  # at most four targets at a time
  if [ "${#pids[@]}" -ge 4 ]; then
    wait "${pids[0]}" || status=1
    pids=("${pids[@]:1}")
  fi
done
for pid in "${pids[@]}"; do
  wait "$pid" || status=1
done

for target in "${targets[@]}"; do
  stats=$(grep -E "^stat::(number_of_executed_units|peak_rss_mb)|cov: " "$build/findings/$target.log" | tail -3 | tr '\n' ' ')
  echo "$target: $stats"
  ls "$build/findings/$target" | sed 's/^/  finding: /'
done
[ "$status" -eq 0 ] || echo "A target stopped on a finding: see $build/findings/<target>.log" >&2
exit "$status"
