#!/usr/bin/env bash
# Builds the component and its package twice from scratch, in two folders of different names
# and depths, under different time zones and file-creation masks, and compares the bytes of
# both results with each other and with the DLL and package of this build.
# usage: reproducible_build.sh SOURCE WORK BUILD_TYPE MAKER_URL DLL PACKAGE
set -euo pipefail
source=$1 work=$2 build_type=$3 maker_url=$4 dll=$5 package=$6

rm -rf "$work"
build() {  # folder, time zone, umask
  mkdir -p "$1"
  (umask "$3"
   export TZ=$2
   cmake -S "$source" -B "$1" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$source/cmake/mingw-i686-win32.cmake" \
         -DCMAKE_BUILD_TYPE="$build_type" -DNELK_COMPONENT_ONLY=ON -DNELK_MAKER_URL="$maker_url" >"$1.log" 2>&1
   cmake --build "$1" -j 4 >>"$1.log" 2>&1) || { cat "$1.log"; echo "FAIL: build in $1"; exit 1; }
}
first=$work/first
second=$work/a-second-folder/deeper
build "$first" UTC 022
build "$second" Pacific/Chatham 077

status=0
same() {
  if cmp "$1" "$2"; then echo "same bytes: $1 and $2"; else echo "FAIL: $1 and $2 differ"; status=1; fi
}
for name in bin/foo_uie_vis_nelk.dll foo_uie_vis_nelk.fb2k-component; do
  same "$first/$name" "$second/$name"
done
same "$first/bin/foo_uie_vis_nelk.dll" "$dll"
same "$first/foo_uie_vis_nelk.fb2k-component" "$package"
same "$first/SHA256SUMS" "$second/SHA256SUMS"
exit $status
