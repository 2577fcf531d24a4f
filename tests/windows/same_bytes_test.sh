#!/usr/bin/env bash
# The Windows build writes the same bytes as the Linux build: the TP file of
# the example and of a workbook full of mistakes, and the report of the
# latter. Texts are narrowed to the ANSI code page on Windows (1252 under
# Wine), so the Linux build runs in a Latin-1 locale for the comparison.
# Usage: same_bytes_test.sh LINUX_ZEMBRA_TP WINDOWS_ZEMBRA_TP_EXE WINE LOCALE_DIR SOURCE_DIR
set -euo pipefail
linux="$1" windows="$2" wine="$3" locales="$4" source="$5"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/linux" "$work/windows"
cp "$linux" "$work/linux/zembra-tp"
cp "$windows" "$work/windows/zembra-tp.exe"
export WINEDEBUG=-all
status=0
for book in "$source/examples/channels.xlsx" "$source/examples/channels.xls" \
            "$source/examples/channels.ods" "$source/tests/data/operator_mistakes.xlsx"; do
  cp "$book" "$work/book"
  name=$(basename "$book")
  (cd "$work/linux" && LOCPATH="$locales" LC_ALL=en_US.ISO-8859-1 ./zembra-tp build ../book -o tp.bin >/dev/null)
  (cd "$work/windows" && "$wine" zembra-tp.exe build ..\\book -o tp.bin >/dev/null)
  if cmp "$work/linux/tp.bin" "$work/windows/tp.bin"; then
    echo "same TP file: $name"
  else
    echo "DIFFERENT TP file: $name"
    status=1
  fi
  linuxReport=$(ls "$work/linux/Log/"*.log.html 2>/dev/null | head -1 || true)
  windowsReport=$(ls "$work/windows/Log/"*.log.html 2>/dev/null | head -1 || true)
  if [ -n "$linuxReport$windowsReport" ]; then
    if cmp "$linuxReport" "$windowsReport"; then
      echo "same report: $name ($(wc -c <"$linuxReport") bytes)"
    else
      echo "DIFFERENT report: $name"
      status=1
    fi
  fi
  rm -f "$work"/linux/tp.bin "$work"/windows/tp.bin "$work"/linux/Log/*.html "$work"/windows/Log/*.html
done
exit $status
