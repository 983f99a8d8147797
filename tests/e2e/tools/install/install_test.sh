#!/usr/bin/env bash
# The installed tree works as the README says: a parent builds against it with find_package and with
# pkg-config and hosts an effect through the installed helper, and the installed `tidewell` finds its
# helper in ../libexec/tidewell by itself.
#   install_test.sh <build folder> <this folder> <example bundle>
set -euo pipefail
build=$1 here=$2 bundle=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

cmake --install "$build" --prefix "$prefix" >/dev/null
helper=$prefix/libexec/tidewell/tidewell-vst
[ -x "$helper" ] || { echo "no helper installed at $helper"; exit 1; }

# Every installed header is under include/tidewell, and a consumer's include path gets only include/:
# no generic folder (proto/, client/) is reachable by its bare name.
others=$(find "$prefix/include" -mindepth 1 -maxdepth 1 ! -name tidewell)
[ -z "$others" ] || { echo "installed outside include/tidewell: $others"; exit 1; }
[ -f "$prefix/include/tidewell/proto/limits.hpp" ] || { echo "no include/tidewell/proto/limits.hpp"; exit 1; }
grep -q '^Cflags: -I${includedir}$' "$(find "$prefix" -name tidewell.pc)" ||
  { echo "tidewell.pc puts more than the include folder on the path"; exit 1; }
grep -q 'INTERFACE_INCLUDE_DIRECTORIES "${_IMPORT_PREFIX}/include"$' "$(find "$prefix" -name tidewellTargets.cmake)" ||
  { echo "the CMake package puts more than the include folder on the path"; exit 1; }

# find_package(tidewell) + tidewell::client
cmake -S "$here/parent" -B "$work/parent" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$work/parent" >/dev/null
out=$("$work/parent/parent" "$helper" "$bundle")
echo "find_package parent: $out"
[ "$out" = "Tidewell Gain (tidewell 0.1.0): 0.5 -0.25" ]

# pkg-config tidewell (the helper's path is one of its variables)
pc=$(dirname "$(find "$prefix" -name tidewell.pc)")
export PKG_CONFIG_PATH=$pc
# shellcheck disable=SC2046
g++ -std=c++23 "$here/parent/parent.cpp" $(pkg-config --cflags --libs tidewell) -o "$work/pc-parent"
out=$("$work/pc-parent" "$(pkg-config --variable=helper tidewell)" "$bundle")
echo "pkg-config parent: $out"
[ "$out" = "Tidewell Gain (tidewell 0.1.0): 0.5 -0.25" ]

# The installed tidewell finds the installed helper by itself.
perl -e 'my $d = pack("s<*", map { int(8192 * sin($_ / 10)) } 0 .. 9599);
  print "RIFF", pack("V", 36 + length $d), "WAVE", "fmt ", pack("VvvVVvv", 16, 1, 1, 48000, 96000, 2, 16),
        "data", pack("V", length $d), $d;' >"$work/in.wav"
"$prefix/bin/tidewell" render "$work/in.wav" "$work/out.wav" --plugin "$bundle" --class "Tidewell Gain"
[ -s "$work/out.wav" ]

# The installed tidewell scans with its helper (its cache kept out of the user's).
out=$(XDG_CACHE_HOME=$work/cache "$prefix/bin/tidewell" scan --json "$bundle")
echo "scan: $out"
[[ "$out" == *'"name":"Tidewell Gain"'* ]]
