#!/bin/bash
# Builds the README's library example against a copy of the project installed
# into a temporary prefix, through pkg-config, and runs it from another folder
# with a bare environment: nothing tells the library where its bridges are,
# so it must find them from its own location. The same example linked with
# the static library must find them through the prefix the installation
# recorded in it.
#
#   readme_example.sh BUILD_DIR README PLUGIN WINEPREFIX
set -euo pipefail
trap 'echo "readme_example.sh: line $LINENO failed" >&2' ERR
build=$1 readme=$2 plugin=$3 wineprefix=$4

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" >/dev/null

# The first C++ block of the library section, with the fixture for the placeholder path.
awk '/^## Using libostrevane/ { section = 1 }
     section && /^```cpp$/ { inside = 1; next }
     inside && /^```$/ { exit }
     inside { print }' "$readme" | sed "s|/path/to/gain.dll|$plugin|" >"$work/example.cpp"
grep -q 'ostrevane::Bridge' "$work/example.cpp"

flags=$(PKG_CONFIG_PATH="$work/prefix/lib/pkgconfig" pkg-config --cflags --libs ostrevane)
# shellcheck disable=SC2086 # the flags are words
g++ "$work/example.cpp" -o "$work/example" $flags -Wl,-rpath,"$work/prefix/lib"
# Not `ldd | grep -q`: grep leaving early can kill ldd with SIGPIPE, which
# pipefail turns into a failure.
libraries=$(ldd "$work/example")
grep -q "$work/prefix/lib/libostrevane.so.0" <<<"$libraries"

mkdir "$work/elsewhere"
cd "$work/elsewhere"
# WINEPREFIX only selects the test's prepared Wine prefix.
output=$(env -i HOME="$HOME" PATH=/usr/bin:/bin WINEPREFIX="$wineprefix" "$work/example")
echo "$output"
[[ $output == "2 in, 2 out, latency 0" ]]

# shellcheck disable=SC2086 # the flags are words
g++ "$work/example.cpp" -o "$work/example-static" $(PKG_CONFIG_PATH="$work/prefix/lib/pkgconfig" pkg-config --cflags ostrevane) \
  "$work/prefix/lib/libostrevane.a" -lX11 -ldl -lpthread
libraries=$(ldd "$work/example-static")
if grep -q libostrevane <<<"$libraries"; then echo "the static example links libostrevane.so" >&2; exit 1; fi
output=$(env -i HOME="$HOME" PATH=/usr/bin:/bin WINEPREFIX="$wineprefix" "$work/example-static")
echo "$output"
[[ $output == "2 in, 2 out, latency 0" ]]
