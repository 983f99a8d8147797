#!/usr/bin/env bash
# tidewell scan of 200 bundles (copies of fixture libraries and of the example effect, a few of which
# crash while listing): one helper at a time, the default number at once, and again from a warm cache.
# Prints the three times; asserts nothing.
#   bench/scan/scan_bench.sh [build folder]      (default build/default)
set -euo pipefail
build=${1:-build/default}
tidewell=$build/src/tidewell
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CACHE_HOME=$work/cache

# Each bundle gets its own copy of its library, as installed plug-ins have.
sources=("$build/tests/fixtures/factory/noisy.so" "$build/tests/fixtures/factory/full.so"
         "$build/tests/fixtures/effect/effect_fixture.so" "$build/examples/TidewellGain.vst3/Contents/x86_64-linux/TidewellGain.so"
         "$build/tests/fixtures/factory/crashes_while_listing.so")
for i in $(seq 1 200); do
  source=${sources[$((i % ${#sources[@]}))]}
  folder=$work/plugins/group$((i % 7))/Bundle$i.vst3/Contents/x86_64-linux
  mkdir -p "$folder"
  cp "$source" "$folder/Bundle$i.so"
done

seconds() {
  local start end
  start=$(date +%s.%N)
  "$tidewell" scan "$@" "$work/plugins" >"$work/out" 2>&1 || true
  end=$(date +%s.%N)
  echo "$end - $start" | bc
}
echo "processors: $(nproc)"
echo "-j 1, no cache:        $(seconds -j 1 --rescan) s   ($(tail -1 "$work/out"))"
echo "-j default, no cache:  $(seconds --rescan) s   ($(tail -1 "$work/out"))"
for run in 1 2 3; do
  echo "warm cache, run $run:    $(seconds) s   ($(tail -1 "$work/out"))"
done
