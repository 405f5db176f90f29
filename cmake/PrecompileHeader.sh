#!/bin/sh
# Launcher of the shared precompiled headers' library targets: runs the rest of its
# command line (ccache and the compiler, or the compiler alone) after removing the
# precompiled header that the compilation writes, when it writes one (-o <file>.gch).
#
# CMake compiles a precompiled header with "-include <dir>/cmake_pch.hxx" and writes it
# to <dir>/cmake_pch.hxx.gch, where the previous one lies. GCC itself reads the headers
# when it writes a precompiled header, but ccache sees the old .gch beside the included
# file, takes it for a precompiled header in use and keys the new one on the old one's
# bytes instead of on the headers' text: a header changed after that could come out of
# the cache as it was before. With the old file gone, the key is the headers' text.
# The library's other compilation (its empty source, which uses the header) keeps it.
previous=
for argument in "$@"; do
  if [ "$previous" = -o ]; then
    case $argument in
      *.gch) rm -f -- "$argument" ;;
    esac
  fi
  previous=$argument
done
exec "$@"
