#!/usr/bin/env bash
# Times the loop of one million passes, the recursive fib(25) and a loop of
# one million function calls in Kivrel, Lua 5.4 and GNU Octave (whichever are
# installed), five runs each, and prints the median time.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
kvrun=${KVRUN:-$here/../build/bin/kvrun}

. "$here/median.sh"

printf 'kivrel  %s s\n' "$(median "$kvrun" -d "$here/loop.kv" -e loop)"
printf 'kivrel fib(25)  %s s\n' "$(median "$kvrun" -d "$here/fib.kv" -x 'fib(25)')"
printf 'kivrel calls  %s s\n' "$(median "$kvrun" -d "$here/calls.kv" -e loop)"
if command -v lua5.4 >/dev/null; then
  printf 'lua5.4  %s s\n' "$(median lua5.4 "$here/loop.lua")"
  printf 'lua5.4 fib(25)  %s s\n' "$(median lua5.4 "$here/fib.lua")"
  printf 'lua5.4 calls  %s s\n' "$(median lua5.4 "$here/calls.lua")"
fi
if command -v octave-cli >/dev/null; then
  printf 'octave  %s s\n' "$(median octave-cli --no-gui -q "$here/loop.m")"
  printf 'octave fib(25)  %s s\n' "$(median octave-cli --no-gui -q "$here/fib.m")"
  printf 'octave calls  %s s\n' "$(median octave-cli --no-gui -q "$here/calls.m")"
  printf 'octave start-up alone  %s s\n' "$(median octave-cli --no-gui -q --eval 1)"
fi
