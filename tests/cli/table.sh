# The table runner of the command-line tests, sourced by them after they have made their fixtures'
# folder $dir and gone into it: fail() counts a failed case, run_table() runs the rows on its
# standard input, finish() reports and exits.

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Each row: name | status | stderr (an extended regex, matched in bytes; empty: nothing) | stdout
# (a fixture it must equal; "~": anything; empty: nothing) | a bash script run in the fixtures'
# folder. A script may print "WRONG: ..." to stderr and exit 99 when a file it left is wrong.
run_table() {
  local name status pattern want script err got
  while IFS='|' read -r name status pattern want script; do
    [ -z "$name" ] && continue
    err=$(timeout 10 bash -c "$script" 2>&1 >"$dir/stdout")
    got=$?
    if [ "$got" -ne "$status" ]; then
      fail "$name: status $got (want $status), stderr: ${err:0:300}"
    elif [ -z "$pattern" ] && [ -n "$err" ] || ! LC_ALL=C grep -qE -- "${pattern:-^}" <<<"$err"; then
      fail "$name: stderr: ${err:0:300}"
    elif [ "$want" = "" ] && [ -s "$dir/stdout" ]; then
      fail "$name: stdout: $(head -c 200 "$dir/stdout")"
    elif [ "$want" != "" ] && [ "$want" != "~" ] && ! cmp -s "$dir/stdout" "$want"; then
      fail "$name: stdout differs from $want: $(head -c 200 "$dir/stdout")"
    fi
    rm -f out.deu $'out\xe9.deu'
  done
}

finish() {
  if [ "$failures" -ne 0 ]; then
    echo "$failures case(s) failed"
    exit 1
  fi
  echo "all cases passed"
}
