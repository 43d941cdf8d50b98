#!/usr/bin/env bash
# Times the loop of one million passes, the recursive fib(25), a loop of one
# million function calls, the start-up, a string grown by a million appends
# and long declaration texts in Kivrel beside Lua 5.4, CPython and GNU Octave
# (whichever are installed), side by side in one run: bench/pairs.py, whose
# rounds alternate the order of the programs. Arguments go to pairs.py
# (--rounds N, --only NAME...); KVRUN and KVRUN_BEFORE name the kvrun to time
# and an earlier one to time beside it.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exec /usr/bin/python3 "$here/pairs.py" "$@"
