# Sourced by the benchmark scripts: one line per measured figure, in one form, and the exit status.
#
#   verdict LABEL OURS REFERENCE UNIT TARGET
#     OURS and REFERENCE are figures in UNIT measured in the same run (both sides alternated).
#     TARGET is "<= 1.1x" or ">= 2x" for the ratio OURS / REFERENCE, or "<= 500" for OURS itself
#     (in UNIT). Prints the reference, the ratio, the target, the verdict and the load average;
#     a missed target makes verdict_exit end the script with status 1.
#   median            numbers on standard input, one a line -> their median
#   verdict_exit      exit 1 when any target was missed, else 0

verdict_missed=0

verdict() {
  local label=$1 ours=$2 reference=$3 unit=$4 target=$5
  local line
  line=$(awk -v label="$label" -v o="$ours" -v r="$reference" -v u="$unit" -v t="$target" \
    -v load="$(cut -d' ' -f1-3 /proc/loadavg)" 'BEGIN {
      split(t, part, " "); op = part[1]; limit = part[2]
      ratio_target = (limit ~ /x$/); sub(/x$/, "", limit)
      ratio = (r > 0) ? o / r : 0
      value = ratio_target ? ratio : o
      met = (op == "<=") ? (value <= limit + 0) : (value >= limit + 0)
      printf "%s: velmar %s %s, reference %s %s, ratio %.2fx, target %s%s -> %s (load %s)\n",
        label, o, u, r, u, ratio, t, (ratio_target ? "" : " " u), (met ? "met" : "MISSED"), load
    }')
  echo "$line"
  case $line in *"-> MISSED"*) verdict_missed=1 ;; esac
}

median() {
  sort -g | awk '{ a[NR] = $1 } END { if (NR % 2) print a[(NR + 1) / 2]; else print (a[NR / 2] + a[NR / 2 + 1]) / 2 }'
}

verdict_exit() {
  exit "$verdict_missed"
}
