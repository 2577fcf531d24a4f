#!/usr/bin/env bash
# Each Windows program imports only DLLs that every Windows PC has: a DLL
# that Wine happens to carry (zlib1.dll, say) is missing on a clean PC, and
# the program would not start there.
# Usage: imports_test.sh OBJDUMP PROGRAM.exe...
set -euo pipefail
objdump="$1"
shift
# The system's own DLLs, lower case.
allowed=" advapi32.dll comctl32.dll comdlg32.dll gdi32.dll imm32.dll kernel32.dll msvcrt.dll
  ole32.dll oleacc.dll oleaut32.dll rpcrt4.dll shell32.dll shlwapi.dll user32.dll uxtheme.dll
  version.dll winmm.dll winspool.drv ws2_32.dll bcrypt.dll "
allowed=" $(echo $allowed) "  # one space between names
status=0
for program in "$@"; do
  while read -r dll; do
    lower=$(printf '%s' "$dll" | tr '[:upper:]' '[:lower:]')
    case "$allowed" in
      *" $lower "*) ;;
      *) echo "$(basename "$program") imports $dll, which a clean Windows PC does not have"; status=1 ;;
    esac
  done < <("$objdump" -p "$program" | sed -n 's/^[[:space:]]*DLL Name: //p' | sort -u)
done
[ $status -eq 0 ] && echo "only system DLLs are imported by: $(for p in "$@"; do basename "$p"; done | tr '\n' ' ')"
exit $status
