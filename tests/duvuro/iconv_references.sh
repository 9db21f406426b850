#!/bin/sh
# What iconv makes of the real files that the memory-file tests read, for
# the Windows build: under Wine a test can start a host program but cannot
# read its output or wait for it, so the build (on the host) runs iconv and
# the tests compare with these files. A file that is not there gives no
# reference, and the test that needs it is skipped.
#   iconv_references.sh <output folder> <Wine prefix>
set -u
out=$1
prefix=$2
mkdir -p "$out"
convert() { # <source> <from> <to>
  if [ -f "$1" ] && command -v iconv >/dev/null 2>&1; then
    iconv -f "$2" -t "$3" "$1" > "$out/$(basename "$1").$3.tmp" && mv "$out/$(basename "$1").$3.tmp" "$out/$(basename "$1").$3"
  fi
}
convert /usr/share/mime/packages/freedesktop.org.xml UTF-8 UTF-16LE
convert /usr/share/mime/packages/freedesktop.org.xml UTF-8 UTF-16
convert "$prefix/drive_c/windows/win.ini" WINDOWS-1252 UTF-16LE
exit 0
