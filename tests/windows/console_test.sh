#!/usr/bin/env bash
# zembra-tp.exe shows a path as it is in a console, on standard output and
# standard error alike, though the ANSI code page (1252 under Wine) has not
# all of its letters; redirected, the same texts are the code page's bytes
# ('?' for what it has not), and JSON stays UTF-8. A console is had through
# script(1), which gives Wine a terminal.
# Usage: console_test.sh ZEMBRA_TP_EXE WINE
set -euo pipefail
exe=$(readlink -f "$1") wine="$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
book='Fehler 频道é.xlsx'
echo 'no workbook' >"$book"
export LC_ALL=C.UTF-8  # the terminal's set: what Wine turns the console's UTF-16 into
status=0
expect() {  # expect WHAT FILE TEXT
  if grep -qF -- "$3" "$2"; then echo "ok: $1"; else echo "FAILED: $1: no '$3' in:"; cat -v "$2"; status=1; fi
}

# In a console: the console's own escapes taken out.
script -qec "'$wine' '$exe' check '$book'; '$wine' '$exe' build '$book' -o tp.bin" /dev/null |
  sed 's/\x1b\[[0-9;?]*[a-zA-Z]//g' | tr -d '\r' >console.txt || true
expect "standard output in a console" console.txt "$book: the import fails"
expect "standard error in a console" console.txt "Import of '$book' failed"

# Redirected: the code page's bytes.
"$wine" "$exe" check "$book" >out.txt 2>/dev/null || true
"$wine" "$exe" build "$book" -o tp.bin 2>err.txt >/dev/null || true
"$wine" "$exe" check --json "$book" >json.txt 2>/dev/null || true
expect "standard output redirected" out.txt "$(printf 'Fehler ??\xe9.xlsx: the import fails')"
expect "standard error redirected" err.txt "$(printf "Import of 'Fehler ??\xe9.xlsx' failed")"
expect "JSON redirected" json.txt "\"workbook\": \"$book\""
exit $status
