#!/usr/bin/env bash
# `make bench`: zembra-tp against the floor any .xlsx reader on libzip +
# expat must pay (../shared/bench-peers/floor.c), against a C program that
# does nothing (for start-up), and against the readers an operator could use
# instead (xlsx2csv, openpyxl, xlrd, SheetJS: each where installed,
# scripts/install-bench-peers), on workbooks it makes itself. One table:
# whole processes, median wall seconds of RUNS runs after a warm-up (the
# commands of a case alternating their order), the ratio to the floor in
# the same run, and the peak resident memory. Each run is started and timed
# by bench/time_run (posix_spawn and wait4), so no shell fork is counted and
# the peak memory comes from the kernel's rusage. The targets follow it.
# usage: bench/run_bench.sh BUILD   (PEERS=folder of the peer scripts, RUNS=7,
#        ZEMBRA=a zembra-tp to time instead of BUILD's)
set -u
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
peers=${PEERS:-$here/../../shared/bench-peers}
runs=${RUNS:-7}
export NODE_PATH=${NODE_PATH:-/tmp/perf-npm/node_modules}
wb=$build/bench-wb
tp=$build/zembra-tp-bench.bin
zembra=${ZEMBRA:-$build/cli/zembra-tp}  # ZEMBRA=another build of it, to compare
timer=$build/bench/time_run
mkdir -p "$wb"
[ -f "$wb/many-sheets.xlsx" ] || "$build/bench/make_workbooks" "$wb" || exit 1
cp "$here/data/small.xls" "$wb/small.xls"
printf 'int main(void) { return 0; }\n' >"$build/bench-nothing.c"
gcc -O2 -o "$build/bench-nothing" "$build/bench-nothing.c" || exit 1
floor=""
if [ -f "$peers/floor.c" ] && gcc -O2 -o "$build/bench-floor" "$peers/floor.c" -lzip -lexpat 2>/dev/null; then
  floor=$build/bench-floor
fi
have_py() { /usr/bin/python3 -c "import $1" 2>/dev/null && [ -f "$peers/read_$1.py" ]; }
have_xlsx2csv() { command -v xlsx2csv >/dev/null && [ -f "$peers/read_xlsx2csv.py" ]; }
have_sheetjs() { command -v node >/dev/null && node -e 'require("xlsx")' 2>/dev/null && [ -f "$peers/read_sheetjs.js" ]; }

declare -A med mem cmd
declare -a names
# Runs every command registered in names[] RUNS times, alternating their
# order; medians in med[NAME], peak memory (MiB) in mem[NAME].
measure_case() {
  local round i n=${#names[@]} name
  local -a argv
  for name in "${names[@]}"; do
    read -ra argv <<<"${cmd[$name]}"
    "$timer" "${argv[@]}" >"$build/bench-warm"  # warm-up; gives the peak memory
    mem[$name]=$(awk '{printf "%.1f", $2 / 1024}' "$build/bench-warm")
    : >"$build/bench-$name.times"
  done
  for ((round = 0; round < runs; round++)); do
    for ((i = 0; i < n; i++)); do
      name=${names[$(((i + round) % n))]}
      read -ra argv <<<"${cmd[$name]}"
      "$timer" "${argv[@]}" >>"$build/bench-$name.times"
    done
  done
  for name in "${names[@]}"; do
    med[$name]=$(awk '{print $1}' "$build/bench-$name.times" | sort -n | awk -v n="$runs" 'NR == int((n + 1) / 2) {print $1}')
  done
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b <= 0) b = 0.0001; printf "%.2f", a / b }'; }

rows=()    # the table, one line a case
checks=()  # "label|expression" of each target
# row CASE BASE PEERS...: zembra's line of the case, against med[BASE]
row() {
  local label=$1 base=$2 peer line
  shift 2
  line=$(printf '%-30s %9.4f' "$label" "${med[zembra]}")
  if [ -n "$base" ] && [ -n "${med[$base]:-}" ]; then
    line+=$(printf ' %9.4f %6sx' "${med[$base]}" "$(ratio "${med[zembra]}" "${med[$base]}")")
  else
    line+=$(printf ' %9s %7s' - -)
  fi
  line+=$(printf ' %7s' "${mem[zembra]}")
  for peer in "$@"; do
    [ -n "${med[$peer]:-}" ] && line+=$(printf '   %s %sx' "$peer" "$(ratio "${med[$peer]}" "${med[zembra]}")")
  done
  rows+=("$line")
  checks+=("$label: peak memory ${mem[zembra]} MiB at most 4 MiB|${mem[zembra]} <= 4")
}
target() {  # LABEL RATIO-NAME BASE LIMIT
  [ -n "${med[$3]:-}" ] || return 0
  local r
  r=$(ratio "${med[$2]}" "${med[$3]}")
  checks+=("$1: ${r}x, at most ${4}x|$r <= $4")
}
reset() { names=(zembra); med=(); mem=(); cmd=(); }
with_floor() {  # MODE WORKBOOK: the floor's run of the case, when it was built
  if [ -n "$floor" ]; then names+=(floor); cmd[floor]="$floor $1 $wb/$2"; fi
}

echo "zembra-tp against the floor and other readers ($runs runs each, medians; measuring...)"

reset
cmd[zembra]="$zembra --version"
names+=(nothing); cmd[nothing]="$build/bench-nothing"
measure_case
row "--version (base: empty C program)" nothing
target "--version against a program that does nothing" zembra nothing 1.5

reset
cmd[zembra]="$zembra build $wb/small.xlsx -o $tp"
with_floor need small.xlsx
have_xlsx2csv && { names+=(xlsx2csv); cmd[xlsx2csv]="/usr/bin/python3 $peers/read_xlsx2csv.py $wb/small.xlsx"; }
have_sheetjs && { names+=(sheetjs); cmd[sheetjs]="node $peers/read_sheetjs.js need $wb/small.xlsx"; }
measure_case
row "build small.xlsx" floor xlsx2csv sheetjs
target "build small.xlsx against the floor" zembra floor 0.85

reset
cmd[zembra]="$zembra build $wb/wide.xlsx -o $tp"
with_floor need wide.xlsx
have_py openpyxl && { names+=(openpyxl); cmd[openpyxl]="/usr/bin/python3 $peers/read_openpyxl.py ro need $wb/wide.xlsx"; }
measure_case
row "build wide.xlsx" floor openpyxl
target "build wide.xlsx against the floor" zembra floor 1

reset
cmd[zembra]="$zembra cells $wb/big.xlsx"
with_floor parse big.xlsx
have_xlsx2csv && { names+=(xlsx2csv); cmd[xlsx2csv]="/usr/bin/python3 $peers/read_xlsx2csv.py $wb/big.xlsx"; }
measure_case
row "cells big.xlsx (200,000 rows)" floor xlsx2csv
target "cells big.xlsx against the floor" zembra floor 0.8

reset
cmd[zembra]="$zembra cells $wb/big-sst.xlsx"
with_floor parse big-sst.xlsx
measure_case
row "cells big-sst.xlsx" floor
target "cells big-sst.xlsx against the floor" zembra floor 0.8

reset
cmd[zembra]="$zembra check $wb/many-sheets.xlsx"
with_floor need many-sheets.xlsx
names+=(build); cmd[build]="$zembra build $wb/many-sheets.xlsx -o $tp"
measure_case
row "check on 10,000 sheets" floor
target "check on 10,000 sheets against build" zembra build 3

reset
cmd[zembra]="$zembra build $wb/small.xls -o $tp"
have_py xlrd && { names+=(xlrd); cmd[xlrd]="/usr/bin/python3 $peers/read_xlrd.py need $wb/small.xls"; }
measure_case
row "build small.xls" "" xlrd

# Hostile sheets, each timed against expat on the same part (the floor's
# parse): distinct names outside ASCII, long attribute lists, deep nesting,
# long texts.
if [ -n "$floor" ] && /usr/bin/python3 "$here/make_hostile_sheets.py" "$wb"; then
  for shape in names attributes deep texts; do
    reset
    cmd[zembra]="$zembra cells $wb/$shape.xlsx"
    with_floor parse "$shape.xlsx"
    measure_case
    rows+=("$(printf '%-30s %9.4f %9.4f %6sx %7s' "cells $shape.xlsx (hostile)" "${med[zembra]}" \
      "${med[floor]}" "$(ratio "${med[zembra]}" "${med[floor]}")" "${mem[zembra]}")")
    target "cells $shape.xlsx against expat on the same part" zembra floor 1.5
  done
fi

# Published TP lists of the 32 MiB cap, in the shapes that cost most, each
# against the same shape at a tenth of the size: linear time, and memory
# within a small multiple of the list.
lists=$build/bench-lists
mkdir -p "$lists"
make_list() {  # NAME BYTES HEAD UNIT TAIL: as many whole units as fit
  local count=$((($2 - ${#3} - ${#5}) / ${#4}))
  { printf '%s' "$3"; yes "$4" | head -n "$count" | tr -d '\n'; printf '%s' "$5"; } >"$lists/$1"
}
make_sections() {  # NAME BYTES: dvbv5 sections of distinct TPs
  seq 0 $(($2 / 48)) | awk '{printf "[a]\nFREQUENCY=%d\nPOLARIZATION=H\nSYMBOL_RATE=27500\n", 10700000 + $1}' |
    head -c "$2" | sed '$d' >"$lists/$1"
}
make_named() {  # NAME BYTES: satellites of distinct names, all at 19.2E
  { printf '<satellites>'
    seq 0 $(($2 / 110)) | awk '{printf "<sat name=\"S%d\" position=\"192\"><transponder frequency=\"11778\" symbol_rate=\"27500\" polarization=\"0\"/></sat>", $1}'
    printf '</satellites>'; } >"$lists/$1"
}
list_row() {  # LABEL BASE: a list case, against the same shape at a tenth
  rows+=("$(printf '%-30s %9.4f %9.4f %6sx %7s' "$1" "${med[zembra]}" "${med[$2]}" \
    "$(ratio "${med[zembra]}" "${med[$2]}")" "${mem[zembra]}")")
  checks+=("$1: ${mem[zembra]} MiB, at most 200 MiB|${mem[zembra]} <= 200")
  target "$1 against a tenth of it" zembra "$2" 15
}
for size in 33554432 3355443; do
  make_list "sats-$size.xml" $size '<satellites>' '<sat/>' '</satellites>'
  make_list "tp-sats-$size.xml" $size '<satellites>' \
    '<sat position="192"><transponder frequency="11778" symbol_rate="27500" polarization="0"/></sat>' \
    '</satellites>'
  make_list "bad-tps-$size.xml" $size \
    '<satellites><sat position="192"><transponder frequency="11778" symbol_rate="27500" polarization="0"/>' \
    '<transponder frequency="5" symbol_rate="1" polarization="0"/>' '</sat></satellites>'
  make_named "names-$size.xml" $size
  mkdir -p "$lists/$size" && make_sections "$size/Astra-19.2E" $size
done
list_case() {  # LABEL COMMAND-FOR-32-MiB COMMAND-FOR-A-TENTH
  reset
  cmd[zembra]=$2
  names+=(tenth); cmd[tenth]=$3
  measure_case
  list_row "$1" tenth
}
for shape in sats tp-sats bad-tps names; do
  list_case "check --against 32 MiB $shape" \
    "$zembra check $wb/small.xlsx --against $lists/$shape-33554432.xml" \
    "$zembra check $wb/small.xlsx --against $lists/$shape-3355443.xml"
done
list_case "new from 32 MiB of sections" \
  "$zembra new $lists/33554432/Astra-19.2E --sat 19.2E -o $build/bench-new.xlsx" \
  "$zembra new $lists/3355443/Astra-19.2E --sat 19.2E -o $build/bench-new.xlsx"

echo
printf '%-30s %9s %9s %7s %7s   %s\n' "case" "zembra s" "base s" "ratio" "MiB" "others (their time / ours)"
printf '%s\n' "${rows[@]}"
echo
failures=0
for c in "${checks[@]}"; do
  if awk "BEGIN {exit !(${c#*|})}"; then echo "  ok    ${c%%|*}"; else echo "  MISS  ${c%%|*}"; failures=$((failures + 1)); fi
done
rm -rf "$tp" "$build"/bench-*.times "$build/bench-warm" "$lists" "$build/bench-new.xlsx"
echo
[ "$failures" -eq 0 ] && echo "every target holds" || echo "$failures targets missed"
