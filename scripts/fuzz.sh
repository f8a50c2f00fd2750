#!/usr/bin/env bash
# A bounded fuzz run: builds the libFuzzer targets (the "fuzz" preset: clang, AddressSanitizer
# and UndefinedBehaviorSanitizer), makes their seed corpora, and runs every target for the given
# seconds, two at a time. Exits 1 after any finding (crash, sanitizer report, leak, time-out,
# memory limit), naming the input that caused it.
#
#   scripts/fuzz.sh [seconds-per-target]    (default 12: about three minutes on two
#                                            cores, the build included)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-12}
case $seconds in
  '' | *[!0-9]*) echo "usage: $0 [seconds-per-target]" >&2; exit 2 ;;
esac
parallel=2
build=build/fuzz

command -v clang++ >/dev/null || { echo "fuzz.sh: clang++ is not installed" >&2; exit 2; }
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

bin=$build/bin
seeds=$build/fuzz-seeds
corpora=$build/fuzz-corpus   # kept between runs: what one run finds, the next starts from
findings=$build/fuzz-findings
logs=$build/fuzz-logs
rm -rf "$seeds" "$findings" "$logs"
mkdir -p "$findings" "$logs"
"$bin/fuzz_seeds" "$seeds"

targets=()
for program in "$bin"/fuzz_*; do
  name=${program##*/fuzz_}
  [ "$name" = seeds ] || targets+=("$name")
done

# A small quarantine keeps the allocator from cycling through fresh pages on every input;
# freed memory is still held long enough to catch a decoder's use after free.
export ASAN_OPTIONS=quarantine_size_mb=16:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

run_target() {
  local name=$1
  local folders=("$corpora/$name")
  mkdir -p "$corpora/$name"
  [ -d "$seeds/$name" ] && folders+=("$seeds/$name")
  set +e
  "$bin/fuzz_$name" -max_total_time="$seconds" -timeout=10 -close_fd_mask=2 -print_final_stats=1 \
    -artifact_prefix="$findings/$name-" "${folders[@]}" >"$logs/$name.log" 2>&1
  echo $? >"$logs/$name.status"
}

for name in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n || true; done
  echo "fuzz.sh: $name for ${seconds}s"
  run_target "$name" &
done
wait

failed=0
for name in "${targets[@]}"; do
  status=$(cat "$logs/$name.status" 2>/dev/null || echo missing)
  summary=$(grep -E '^#[0-9]+[[:space:]]+DONE' "$logs/$name.log" | tail -n 1 || true)
  echo "fuzz.sh: $name: exit $status ${summary:+- $summary}"
  inputs=$(find "$findings" -maxdepth 1 -type f -name "$name-*" | sort)
  if [ "$status" != 0 ] || [ -n "$inputs" ]; then
    failed=1
    echo "---- $name: finding (log: $logs/$name.log)"
    grep -E 'ERROR|SUMMARY|runtime error|deadly signal|Test unit written|#[0-9]+ 0x' "$logs/$name.log" | head -n 40 || true
    for input in $inputs; do
      echo "fuzz.sh: crashing input: $input"
      od -An -tx1 -v "$input" | head -n 8
      echo "fuzz.sh: reproduce with: $bin/fuzz_$name $input"
    done
  fi
done
exit $failed
