#!/usr/bin/env bash
# The derivative value of a 30-term expression evaluated 100,000 times:
# Kivrel (bench/diff.kv, the median of five runs of kvrun, process start
# included) and, in the same run, SymPy's lambdified derivative with mpmath
# and with numpy numbers (bench/diff_sympy.py, the loops alone).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
kvrun=${KVRUN:-$here/../build/bin/kvrun}

times=()
for _ in 1 2 3 4 5; do
  start=$(date +%s.%N)
  sum=$("$kvrun" -d "$here/diff.kv" -e loop -x s)
  end=$(date +%s.%N)
  times+=("$(echo "$end - $start" | bc)")
done
printf 'kivrel loop %s s  sum%s\n' "$(printf '%s\n' "${times[@]}" | sort -n | sed -n 3p)" "$sum"
/usr/bin/python3 "$here/diff_sympy.py"
