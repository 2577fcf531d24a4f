#!/usr/bin/env bash
# Each Windows program carries the tool's icon as its first icon (what
# Explorer and shortcuts show), a version resource with the project's
# version, and one manifest: x64, per-monitor DPI aware (v2), the common
# controls 6, asInvoker.
# Usage: resources_test.sh WINDRES VERSION PROGRAM.exe...
set -euo pipefail
windres="$1" version="$2"
shift 2
status=0
for program in "$@"; do
  name=$(basename "$program")
  rc=$("$windres" -i "$program" -O rc)
  fail() { echo "$name: $1"; status=1; }
  first_icon=$(grep -A2 'Type: group icon' <<<"$rc" | sed -n 's/.*Name: \(.*\)\.  \*\//\1/p' | head -n 1)
  [ "$first_icon" = '"AAAA_ZEMBRA_ICON"' ] || fail "the first icon is $first_icon, not the tool's"
  grep -q "VALUE \"ProductName\", \"Zembra TP tool\"" <<<"$rc" || fail "no product name"
  grep -q "VALUE \"FileVersion\", \"$version\"" <<<"$rc" || fail "no file version $version"
  grep -q "VALUE \"OriginalFilename\", \"$name\"" <<<"$rc" || fail "no original file name"
  [ "$(grep -c 'RT_MANIFEST' <<<"$rc")" = 1 ] || fail "not exactly one manifest"
  for want in 'processorArchitecture=""amd64""' 'PerMonitorV2' 'asInvoker' 'Microsoft.Windows.Common-Controls'; do
    grep -q "$want" <<<"$rc" || fail "the manifest lacks $want"
  done
  grep -q 'processorArchitecture=""x86""' <<<"$rc" && fail "an x86 manifest in an x64 program"
done
[ $status -eq 0 ] && echo "icon, version and manifest in: $(for p in "$@"; do basename "$p"; done | tr '\n' ' ')"
exit $status
