#!/usr/bin/env bash
# Times the FFT of 2^10, 2^14 and 2^18 points and the natural spline of
# 100001 points in Kivrel (from program text: bench/fft.kv, bench/spline.kv)
# and, in the same run, numpy.fft and scipy's CubicSpline
# (bench/tables_peers.py). Kivrel's times are the median of five runs of
# kvrun with the work repeated, less the median of runs without it.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
kvrun=${KVRUN:-$here/../build/bin/kvrun}

. "$here/median.sh"

# per_run SECONDS_WITH SECONDS_WITHOUT REPS -> milliseconds per repetition
per_run() { echo "scale=4; ($1 - $2) * 1000 / $3" | bc; }

for spec in "10 2000" "14 200" "18 10"; do
  set -- $spec
  with=$(median "$kvrun" -d "$here/fft.kv" -e "n = $1; reps = $2; run")
  without=$(median "$kvrun" -d "$here/fft.kv" -e "n = $1; reps = 0; run")
  printf 'kivrel fft 2^%s  %s ms\n' "$1" "$(per_run "$with" "$without" "$2")"
done
with=$(median "$kvrun" -d "$here/spline.kv" -e "reps = 20; build")
without=$(median "$kvrun" -d "$here/spline.kv" -e "reps = 0; build")
once=$(median "$kvrun" -d "$here/spline.kv" -e "reps = 1; build")
printf 'kivrel spline build  %s ms\n' "$(per_run "$with" "$without" 20)"
evaluate=$(median "$kvrun" -d "$here/spline.kv" -e "evaluate")
printf 'kivrel spline 1e5 values  %s ms\n' "$(per_run "$evaluate" "$once" 1)"
/usr/bin/python3 "$here/tables_peers.py"
