#!/usr/bin/env bash
# The first ten eigenvalues of each problem of the solver's tests
# (bench/eigen.kv: one command per problem, ten getEigenValue statements),
# the best of five runs of kvrun with its start included, with the largest
# relative error of the ten; and, in the same run, a finite-difference peer
# with scipy (bench/eigen_peers.py).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
kvrun=${KVRUN:-$here/../build/bin/kvrun}

. "$here/median.sh"

for problem in dirichlet neumann mixed mathieu airy oscillator legendre bessel weak; do
  t=$(best "$kvrun" -d "$here/eigen.kv" -e "$problem")
  err=$("$kvrun" -d "$here/eigen.kv" -e "$problem" -x err)
  printf 'kivrel %-10s %s s  err%s\n' "$problem" "$t" "$err"
done
/usr/bin/python3 "$here/eigen_peers.py"
