#!/usr/bin/env bash
# Every library on the link line of the Windows programs has its notice in
# THIRD-PARTY-NOTICES.txt, and so do the parts every program carries (the
# MinGW-w64 runtime, the GCC runtime, the header-only CLI11). A library this
# test does not know fails it: its notice must be added first. The texts
# must be whole: a pointer to a licence file on the build machine fails.
# Usage: notices_test.sh BUILD_NINJA NOTICES
set -euo pipefail
ninja="$1" notices="$2"
# The Windows system's own import libraries need no notice.
system=" $(echo advapi32 comctl32 comdlg32 gdi32 imm32 kernel32 ole32 oleacc oleaut32 rpcrt4 \
  shell32 shlwapi user32 uuid uxtheme version winhttp winmm winspool ws2_32 bcrypt) "
status=0
need() {  # need HEADING WHY
  grep -q "^== $1" "$notices" || { echo "no notice for $2 (heading '== $1')"; status=1; }
}
need "MinGW-w64 runtime" "the MinGW-w64 runtime"
need "GCC runtime" "libstdc++ and libgcc"
need "CLI11" "CLI11"
for target in app/zembra-tool.exe cli/zembra-tp.exe; do
  line=$(awk -v t="build $target" 'index($0, t) == 1 {on = 1} on && /LINK_LIBRARIES/ {print; exit}' "$ninja")
  [ -n "$line" ] || { echo "no link line for $target in $ninja"; status=1; continue; }
  for item in ${line#*=}; do
    case "$item" in
      */libzembra_*.a | -L* | -Wl,* | -mwindows | -municode) ;;
      -l*) case "$system" in *" ${item#-l} "*) ;; *) echo "$target: no notice known for $item"; status=1 ;; esac ;;
      *libz.a) need "zlib" "$item" ;;
      *libexpat.a) need "expat" "$item" ;;
      *libxlsxwriter.a) need "libxlsxwriter" "$item" ;;
      *libwx_*.a | *libwxregex*.a | *libwxpng*.a | *libwxjpeg*.a | *libwxtiff*.a | *libwxzlib*.a) need "wxWidgets" "$item" ;;
      *) echo "$target: no notice known for $item"; status=1 ;;
    esac
  done
done
# Every text is there in full: nothing points to a file on the build machine.
if grep -nE '/usr/|common-licenses' "$notices"; then
  echo "the notices point to files that are not in the zip (above)"
  status=1
fi
[ $status -eq 0 ] && echo "every library linked into the programs has its notice, in full"
exit $status
