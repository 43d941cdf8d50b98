# Timing helpers sourced by the benchmark scripts: five runs of a command
# (its output discarded), their wall times in seconds.
times_of() {
  local start end
  for _ in 1 2 3 4 5; do
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s.%N)
    echo "$end - $start" | bc
  done
}

# median COMMAND...: the median of the five times.
median() { times_of "$@" | sort -n | sed -n 3p; }

# best COMMAND...: the shortest of the five, the estimate least disturbed by
# other work on the machine.
best() { times_of "$@" | sort -n | sed -n 1p; }
