#!/usr/bin/env bash
# Builds a fuzzer with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) and runs it for a fixed time.
#
#   tests/fuzz/run.sh [SECONDS] [TARGET]   default 20 seconds; e.g. 600 for a longer run
#
# TARGET is "appfile" (the application-file loader, the default) or "pcx"
# (the PCX picture reader). Objects and the fuzzers go to $KV_BUILD_DIR/fuzz
# (default build/fuzz); the corpus each grows is kept there too (work/ and
# work-pcx/), seeded from tests/fuzz/corpus and tests/fuzz/pcx_corpus. Without
# clang or libFuzzer the script says so and exits 0. A crash, leak, hang or
# failed check ends it with a non-zero status and leaves the input in the
# build folder (crash-*, leak-*, timeout-*).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
seconds=${1:-20}
target=${2:-appfile}
case "$target" in
  appfile)
    extra=()
    work=work; corpus="$root/tests/fuzz/corpus"
    run_flags=(-max_len=70000 -dict="$root/tests/fuzz/appfile.dict") ;;
  pcx)
    # The reader; the picture loader and the recording canvas it decodes
    # with are objects of the platform layer below.
    extra=("$root/graphics/KPcx.cpp")
    work=work-pcx; corpus="$root/tests/fuzz/pcx_corpus"
    run_flags=(-max_len=20000) ;;
  *) echo "tests/fuzz/run.sh: unknown target $target (appfile or pcx)" >&2; exit 2 ;;
esac
out=${KV_BUILD_DIR:-$root/build}/fuzz
cxx=${KV_FUZZ_CXX:-clang++}
jobs=${KV_FUZZ_JOBS:-8}

if ! command -v "$cxx" >/dev/null 2>&1; then
  echo "tests/fuzz/run.sh: $cxx not found, fuzzing skipped"
  exit 0
fi
mkdir -p "$out/obj" "$out/obj-extra" "$out/$work"
probe="$out/probe.cpp"
printf '#include <cstddef>\n#include <cstdint>\nextern "C" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }\n' >"$probe"
if ! "$cxx" -fsanitize=fuzzer "$probe" -o "$out/probe" >/dev/null 2>&1; then
  echo "tests/fuzz/run.sh: $cxx has no libFuzzer (package libclang-rt-dev), fuzzing skipped"
  exit 0
fi

flags=(-std=c++20 -O1 -g -fno-omit-frame-pointer -ffp-contract=off -I"$root"
       -fsanitize=address,undefined -fno-sanitize-recover=undefined)
export root out cxx
export flags_text="${flags[*]}"

# Objects of the core and of the layers below it (platform, numerics),
# rebuilt when their source or any of their headers is newer.
layers=("$root/core" "$root/platform" "$root/numerics")
newest_header=$(find "${layers[@]}" -maxdepth 2 \( -name '*.h' -o -name '*.inc' \) -not -path '*/qt/*' -printf '%T@ %p\n' 2>/dev/null | sort -n | tail -1 | cut -d' ' -f2-)
stale=()
objs=()
while IFS= read -r src; do
  obj="$out/obj/$(basename "${src%.cpp}").o"
  objs+=("$obj")
  if [ ! -f "$obj" ] || [ "$src" -nt "$obj" ] || [ "$newest_header" -nt "$obj" ]; then stale+=("$src"); fi
done < <(find "${layers[@]}" -maxdepth 2 -name '*.cpp' -not -path '*/qt/*' | sort)
if [ ${#stale[@]} -gt 0 ]; then
  printf '%s\n' "${stale[@]}" | xargs -P "$jobs" -I{} sh -c \
    'o="$out/obj/$(basename {} .cpp).o"; $cxx $flags_text -fsanitize=fuzzer-no-link -c {} -o "$o"'
fi
# Objects of the folders above the core that the target needs.
extra_objs=()
newest_extra=$(ls -t "$root"/graphics/*.h 2>/dev/null | head -1)
for src in "${extra[@]}"; do
  obj="$out/obj-extra/$(basename "$(dirname "$src")")_$(basename "${src%.cpp}").o"
  if [ ! -f "$obj" ] || [ "$src" -nt "$obj" ] || [ "$newest_header" -nt "$obj" ] || [ "$newest_extra" -nt "$obj" ]; then
    "$cxx" "${flags[@]}" -fsanitize=fuzzer-no-link -c "$src" -o "$obj"
  fi
  extra_objs+=("$obj")
done
"$cxx" "${flags[@]}" -fsanitize=fuzzer "$root/tests/fuzz/${target}_fuzz.cpp" "${extra_objs[@]}" "${objs[@]}" -lz \
  -o "$out/${target}_fuzz"

cd "$out"
ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 \
  "./${target}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 "${run_flags[@]}" \
  -print_final_stats=1 "$work" "$corpus"
