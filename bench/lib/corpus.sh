# Sourced by the benchmark scripts: a generated corpus in its own folder, reused only while it is
# what its generator makes.
#
#   ensure_corpus DIR GENERATOR [ARGS...]
#     Runs GENERATOR ARGS... DIR when DIR is missing or does not match: DIR/.corpus records a hash of
#     the generator's source and arguments and a fingerprint of the tree (every path and size), and
#     both must still hold. Generators must be deterministic.

corpus_fingerprint() {
  (cd "$1" && find . -path ./.corpus -prune -o -printf '%P %s %y\n' | LC_ALL=C sort | sha256sum | cut -d' ' -f1)
}

ensure_corpus() {
  local dir=$1 generator=$2
  shift 2
  local key
  key=$( { sha256sum "$generator" | cut -d' ' -f1; printf '%s\n' "$@"; } | sha256sum | cut -d' ' -f1)
  if [ -f "$dir/.corpus" ] && [ "$(cat "$dir/.corpus")" = "$key $(corpus_fingerprint "$dir")" ]; then
    return 0
  fi
  echo "generating $dir ..."
  rm -rf "$dir"
  mkdir -p "$dir"
  "$generator" "$@" "$dir" >/dev/null
  echo "$key $(corpus_fingerprint "$dir")" >"$dir/.corpus"
}
