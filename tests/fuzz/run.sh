#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a while, one after the
# other, seeded from the test corpus (tests/data/corpus) and the game's own
# files. Exits non-zero on the first finding; the input that caused it is
# left in BUILD/artifacts/.
#
#   tests/fuzz/run.sh [SECONDS [TARGET...]]
#       default: 60 picture sound, built in build/fuzz (the fuzz preset)
#   FUZZ_RSS_LIMIT_MB, FUZZ_MALLOC_LIMIT_MB: libFuzzer's -rss_limit_mb (peak
#       memory of the run) and -malloc_limit_mb (the largest single
#       allocation); default 2048 and 512. A picture's surface is at most
#       64 MiB (platform/bmp.h), so the picture target holds to 128:
#         FUZZ_RSS_LIMIT_MB=512 FUZZ_MALLOC_LIMIT_MB=128 tests/fuzz/run.sh 1800 picture
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$root/build/fuzz"
seconds="${1:-60}"
shift $(( $# < 1 ? $# : 1 ))
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(picture sound)
rss_limit="${FUZZ_RSS_LIMIT_MB:-2048}"
malloc_limit="${FUZZ_MALLOC_LIMIT_MB:-512}"
corpus="$root/tests/data/corpus"
for folder in bmpsuite wav; do
  [ -f "$corpus/$folder/SHA256SUMS" ] || { echo "run.sh: no $corpus/$folder: the seeds are missing" >&2; exit 1; }
done

(cd "$root" && cmake --preset fuzz && cmake --build --preset fuzz --target "${targets[@]/#/fuzz_}")

# Seeds. Pictures: BMP Suite and the game's small pictures. Sounds: the
# first byte picks the bank region (its cap), so every file gets one; the
# game's own sounds go to their own regions, and once more with 0xf8 and up,
# which also plays them through the SDL player.
seeds="$build/seeds"
rm -rf "$seeds" && mkdir -p "$seeds/picture" "$seeds/sound"
for f in "$root"/assets/{seg,wk}.bmp "$root"/assets/embedded/{glyph_hit,glyph_start,icon}.bmp; do
  [ -f "$f" ] && cp "$f" "$seeds/picture/"
done
for f in "$corpus"/bmpsuite/*/*.bmp; do
  cp "$f" "$seeds/picture/$(basename "$(dirname "$f")")-$(basename "$f")"
done
for f in "$root"/tests/data/bmp-*/*.bmp; do
  [ -f "$f" ] && cp "$f" "$seeds/picture/$(basename "$(dirname "$f")")-$(basename "$f")"
done
prefixed() { { printf "\\x$(printf %02x "$1")"; cat "$2"; } > "$3"; }
i=0
for f in "$corpus"/wav/*/*.wav; do
  prefixed $((i % 8)) "$f" "$seeds/sound/corpus-$i.wav"
  i=$((i + 1))
done
k=0
for n in s1 s2 s22 ton bar hiko sai pin; do
  if [ -f "$root/assets/$n.wav" ]; then
    prefixed $k "$root/assets/$n.wav" "$seeds/sound/$n.wav"
    prefixed $((0xf8 + k)) "$root/assets/$n.wav" "$seeds/sound/$n-player.wav"
  fi
  k=$((k + 1))
done

export QT_LOGGING_RULES="default.warning=false"   # Qt's complaints about broken pictures
mkdir -p "$build/artifacts"
for name in "${targets[@]}"; do
  work="$build/corpus-$name"
  rm -rf "$work" && mkdir -p "$work"
  max_len=()
  [ "$name" = sound ] && max_len=(-max_len=5601)   # the largest cap and its selector byte
  echo "fuzz_$name: ${seconds}s"
  "$build/tests/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=30 -rss_limit_mb="$rss_limit" \
    -malloc_limit_mb="$malloc_limit" -print_final_stats=1 "${max_len[@]}" \
    -artifact_prefix="$build/artifacts/fuzz_$name-" "$work" "$seeds/$name" > "$build/fuzz_$name.log" 2>&1 || {
    tail -n 60 "$build/fuzz_$name.log"
    echo "fuzz_$name: FINDING (input saved in $build/artifacts/)" >&2
    exit 1
  }
  grep -E '^#[0-9]+[[:space:]]+DONE' "$build/fuzz_$name.log" | tail -n 1
  grep -E '^stat::(number_of_executed_units|average_exec_per_sec|peak_rss_mb)' "$build/fuzz_$name.log"
done
