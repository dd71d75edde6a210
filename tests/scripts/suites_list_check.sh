#!/usr/bin/env bash
# Checks the ctest entries cmake/GTestSuitesList.cmake writes for a test program's listing: whole
# suites BATCH at a time in the listed order (a batch not full at the end of the listing last), named after their suites joined by "+" with one
# filter for them all; a split suite's tests an entry each, never in a batch; a parameterised
# suite keeps its slash; a disabled suite or test (listed, never run) gets no entry; a program
# whose listing fails writes no file.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat > "$work/prog" <<'LIST'
#!/usr/bin/env bash
[ "${1:-}" = "--gtest_list_tests" ] || exit 2
printf 'Alpha.\n  One\n  Two\nBeta.  # TypeParam = int\n  One\nLong.\n  First\n  DISABLED_Third\n  Second\n'
printf 'Gamma.\n  One\nWith/Param.\n  Case/0  # GetParam() = 1\nDelta.\n  One\n'
# Listed but never run: a disabled suite, a suite of disabled tests, a disabled parameterised suite.
printf 'DISABLED_Off.\n  One\nQuiet.\n  DISABLED_One\n  Case/DISABLED_Two\nWith/DISABLED_Off.\n  Case/0\n'
LIST
chmod +x "$work/prog"
failures=0
# batch size, suites split, the entries expected (name=filter, in order)
cases=(
  "1|Long|Alpha=Alpha.* Beta=Beta.* Long.First=Long.First Long.Second=Long.Second Gamma=Gamma.* With/Param=With/Param.* Delta=Delta.*"
  "2|Long|Alpha+Beta=Alpha.*:Beta.* Long.First=Long.First Long.Second=Long.Second Gamma+With/Param=Gamma.*:With/Param.* Delta=Delta.*"
  "4||Alpha+Beta+Long+Gamma=Alpha.*:Beta.*:Long.*:Gamma.* With/Param+Delta=With/Param.*:Delta.*"
  "9|Long|Long.First=Long.First Long.Second=Long.Second Alpha+Beta+Gamma+With/Param+Delta=Alpha.*:Beta.*:Gamma.*:With/Param.*:Delta.*"
  "0||Alpha=Alpha.* Beta=Beta.* Long=Long.* Gamma=Gamma.* With/Param=With/Param.* Delta=Delta.*"
)
for c in "${cases[@]}"; do
  IFS='|' read -r batch split want <<< "$c"
  out="$work/out.cmake"
  rm -f "$out"
  cmake -D "EXE=$work/prog" -D "OUT=$out" -D PREFIX=prog -D "ENVIRONMENT=A=1|B=2" -D TIMEOUT=60 -D COST=0 \
    -D "SPLIT=$split" -D "BATCH=$batch" -P "$root/cmake/GTestSuitesList.cmake"
  got=$(sed -n 's/^add_test(\[=\[\(.*\)\]=\] \[=\[.*\]=\] \[=\[--gtest_filter=\(.*\)\]=\])$/\1=\2/p' "$out" | tr '\n' ' ')
  if [ "${got% }" != "$want" ]; then
    echo "BATCH=$batch SPLIT=$split: got    $got"
    echo "BATCH=$batch SPLIT=$split: wanted $want"
    failures=$((failures + 1))
  fi
  # Every entry keeps its environment, time-out and label.
  entries=$(grep -c '^add_test' "$out")
  props=$(grep -c 'PROPERTIES ENVIRONMENT \[=\[A=1;B=2\]=\] TIMEOUT 60 COST 0 LABELS prog)$' "$out")
  if [ "$entries" != "$props" ]; then
    echo "BATCH=$batch: $entries entries, $props with their properties"
    failures=$((failures + 1))
  fi
done
# A program whose listing fails: no file, and cmake says why.
printf '#!/usr/bin/env bash\necho broken >&2\nexit 3\n' > "$work/broken"
chmod +x "$work/broken"
echo old > "$work/out.cmake"
if cmake -D "EXE=$work/broken" -D "OUT=$work/out.cmake" -D PREFIX=p -D ENVIRONMENT= -D TIMEOUT=1 -D COST=0 \
     -D SPLIT= -D BATCH=3 -P "$root/cmake/GTestSuitesList.cmake" > "$work/err" 2>&1 || [ -e "$work/out.cmake" ]; then
  echo "a failed listing: cmake went on or the old file stayed"
  failures=$((failures + 1))
fi
grep -q "broken" "$work/err" || { echo "a failed listing: the program's own words are not shown"; failures=$((failures + 1)); }
[ "$failures" -eq 0 ] && echo "all cases hold"
exit "$failures"
