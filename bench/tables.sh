#!/usr/bin/env bash
# Times the FFT of 2^10, 2^14 and 2^18 points and the natural spline of
# 100001 points in Kivrel (from program text: bench/fft.kv, bench/spline.kv)
# and, in the same run, numpy.fft and scipy's CubicSpline
# (bench/tables_peers.py). Kivrel's times are the best of five runs of kvrun
# with the work repeated, less the best of runs without it; the peers' are
# the best of five timings too.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
kvrun=${KVRUN:-$here/../build/bin/kvrun}

. "$here/median.sh"

# per_run SECONDS_WITH SECONDS_WITHOUT REPS -> milliseconds per repetition
per_run() { echo "scale=4; ($1 - $2) * 1000 / $3" | bc; }

for spec in "10 2000" "14 200" "18 20"; do
  set -- $spec
  with=$(best "$kvrun" -d "$here/fft.kv" -e "n = $1; reps = $2; run")
  without=$(best "$kvrun" -d "$here/fft.kv" -e "n = $1; reps = 0; run")
  printf 'kivrel fft 2^%s  %s ms\n' "$1" "$(per_run "$with" "$without" "$2")"
done
with=$(best "$kvrun" -d "$here/spline.kv" -e "reps = 20; build")
without=$(best "$kvrun" -d "$here/spline.kv" -e "reps = 0; build")
printf 'kivrel spline build  %s ms\n' "$(per_run "$with" "$without" 20)"
with=$(best "$kvrun" -d "$here/spline.kv" -e "reps = 5; evaluate")
without=$(best "$kvrun" -d "$here/spline.kv" -e "reps = 0; evaluate")
printf 'kivrel spline 1e5 values  %s ms\n' "$(per_run "$with" "$without" 5)"
/usr/bin/python3 "$here/tables_peers.py"
