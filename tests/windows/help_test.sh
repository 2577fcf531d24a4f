#!/usr/bin/env bash
# zembra-tp.exe --help names the Windows report folders and fits a console of
# 80 columns. Usage: help_test.sh ZEMBRA_TP_EXE WINE
set -euo pipefail
help=$("$2" "$1" --help | tr -d '\r')
status=0
grep -q '%LOCALAPPDATA%\\zembra-tool\\Log\\' <<<"$help" || { echo "no %LOCALAPPDATA% folder"; status=1; }
grep -q 'XDG_STATE_HOME' <<<"$help" && { echo "a Linux folder in the Windows help"; status=1; }
awk 'length > 80 {print "over 80 columns: " $0; bad = 1} END {exit bad}' <<<"$help" || status=1
[ $status -eq 0 ] && echo "the Windows help names its own folders within 80 columns"
exit $status
