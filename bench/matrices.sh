#!/usr/bin/env bash
# Times the SVD of a 200 x 200 matrix and the product of two 400 x 400
# matrices run from Kivrel program text (bench/matrices.kv) against numpy
# (bench/matrices.py) in the same run. Kivrel's times are medians of five
# runs of kvrun, less the median of the runs that only fill the matrices
# (start-up, parse and random draws).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
kvrun=${KVRUN:-$here/../build/bin/kvrun}

. "$here/median.sh"

fill200=$(median "$kvrun" -d "$here/matrices.kv" -e fill200)
svd200=$(median "$kvrun" -d "$here/matrices.kv" -e svd200)
fill400=$(median "$kvrun" -d "$here/matrices.kv" -e fill400)
product400=$(median "$kvrun" -d "$here/matrices.kv" -e product400)
printf 'kivrel svd 200x200  %.4f s (run %s s, filling %s s)\n' "$(echo "$svd200 - $fill200" | bc)" "$svd200" "$fill200"
printf 'kivrel product 400x400  %.4f s (run %s s, filling %s s)\n' "$(echo "$product400 - $fill400" | bc)" "$product400" "$fill400"
/usr/bin/python3 "$here/matrices.py"
