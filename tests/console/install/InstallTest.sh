#!/usr/bin/env bash
# Installs the build into a fresh prefix and uses it as an outside program
# would: the layout, the libraries' sonames, C clients built with pkg-config
# alone, and gst-inspect-1.0 finding the preview element.
#   InstallTest.sh BUILD_DIR WORK_DIR SOURCE_DIR "EXTRA C FLAGS" MAJOR
set -euo pipefail
build=$1 work=$2 here=$3 extra=$4 major=$5
prefix=$work/prefix
rm -rf "$work"
mkdir -p "$work"
cmake --install "$build" --prefix "$prefix" >"$work/install.log"

fail=0
expect() { if [[ ! -e $prefix/$1 ]]; then echo "missing: $1"; fail=1; fi; }
for f in bin/TRV_Console lib/libTRVAPI32.so "lib/libTRVAPI32.so.$major" lib/libECCodec.so \
  include/trvapi32.h include/trvapi32_props.h include/trvapi32_errors.h include/eccodec.h \
  lib/pkgconfig/trvapi32.pc lib/pkgconfig/eccodec.pc lib/gstreamer-1.0/libgstmrvramsrc.so \
  libexec/Marovek/Shared/TRVFwUpd32 share/Marovek/Firmware; do
  expect "$f"
done
soname=$(readelf -d "$prefix/lib/libTRVAPI32.so" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
[[ $soname == "libTRVAPI32.so.$major" ]] || { echo "soname: '$soname'"; fail=1; }
# The installed programs carry no path into the build tree.
if readelf -d "$prefix/bin/TRV_Console" | grep -q "$build"; then echo "TRV_Console points into the build"; fail=1; fi

export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
# shellcheck disable=SC2086
cc $extra -DTRV_EXPECTED_MAJOR="$major" -o "$work/ApiClient" "$here/ApiClient.c" $(pkg-config --cflags --libs trvapi32)
# shellcheck disable=SC2086
cc $extra -o "$work/CodecClient" "$here/CodecClient.c" $(pkg-config --cflags --libs eccodec)
LD_LIBRARY_PATH=$prefix/lib "$work/ApiClient" || fail=1
LD_LIBRARY_PATH=$prefix/lib "$work/CodecClient" || fail=1

# A sanitized plugin needs the sanitizer's runtime loaded first in a plain host.
preload=
if [[ $extra == *sanitize=address* ]]; then
  preload=$(cc -print-file-name=libasan.so)
fi
if ! LD_PRELOAD=$preload ASAN_OPTIONS=detect_leaks=0 GST_REGISTRY=$work/registry.bin \
  GST_PLUGIN_PATH=$prefix/lib/gstreamer-1.0 gst-inspect-1.0 mrvramsrc >"$work/inspect.txt" 2>&1; then
  echo "gst-inspect-1.0 mrvramsrc failed:"; cat "$work/inspect.txt"; fail=1
elif ! grep -q "MRVRamSrc" "$work/inspect.txt"; then
  echo "gst-inspect-1.0 does not show the element:"; cat "$work/inspect.txt"; fail=1
fi
exit $fail
