#!/usr/bin/env bash
# The Windows dialog under Wine on a virtual display: it opens with the title
# "Zembra_TOOL", and Enter (Save, the default button, with nothing held)
# shows the "Error" box. Run under xvfb-run. Usage: dialog_test.sh ZEMBRA_TOOL_EXE WINE
set -euo pipefail
exe="$1" wine="$2"
work=$(mktemp -d)
cp "$exe" "$work/zembra-tool.exe"
export WINEDEBUG=-all
cd "$work"
"$wine" zembra-tool.exe &
program=$!
cleanup() { kill $program 2>/dev/null || true; "${wine%/*}/wineserver" -k 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
window=""
for _ in $(seq 1 120); do
  window=$(xdotool search --name '^Zembra_TOOL$' 2>/dev/null | head -1 || true)
  [ -n "$window" ] && break
  sleep 0.5
done
[ -n "$window" ] || { echo "no window titled Zembra_TOOL"; exit 1; }
echo "the dialog is open: Zembra_TOOL"
sleep 1
xdotool windowactivate --sync "$window" 2>/dev/null || true
xdotool key --window "$window" Return
for _ in $(seq 1 40); do
  if xdotool search --name '^Error$' >/dev/null 2>&1; then
    echo "Enter shows the Error box"
    exit 0
  fi
  sleep 0.25
done
echo "Enter showed no Error box"
exit 1
