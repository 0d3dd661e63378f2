#!/bin/bash
# The installed tool syncs a Windows plug-in into an LV2 bundle, a VST3 bundle
# and a CLAP plug-in that name the installed wrapper cores; Debian's lv2apply
# renders through the LV2 bundle and Ardour's VST3 scanner loads the VST3 one,
# from another folder with a bare environment: nothing of the build tree is used.
#
#   sync_formats.sh BUILD_DIR PLUGIN WINEPREFIX
set -euo pipefail
trap 'echo "sync_formats.sh: line $LINENO failed" >&2' ERR
build=$1 plugin=$2 wineprefix=$3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" >/dev/null

mkdir "$work/elsewhere"
cd "$work/elsewhere"
bare=(env -i HOME="$HOME" PATH=/usr/bin:/bin WINEPREFIX="$wineprefix" WINEDEBUG=-all XDG_CONFIG_HOME="$work/config")
"${bare[@]}" "$work/prefix/bin/ostrevane" add "$plugin" >/dev/null
"${bare[@]}" "$work/prefix/bin/ostrevane" sync --lv2-dir "$work/lv2" --vst3-dir "$work/vst3" --clap-dir "$work/clap"

for description in "$work"/lv2/*/ostrevane.conf "$work"/vst3/*/Contents/Resources/ostrevane.conf "$work"/clap/*.clap.conf; do
  format=$(sed -n 's/^\([a-z0-9]*\)-core .*/\1/p' "$description")
  grep -qx "$format-core $work/prefix/lib/ostrevane/libostrevane_${format}_core.so" "$description"
  grep -qx "bridge-dir $work/prefix/lib/ostrevane" "$description"
  echo "$format: $description"
done
[ -f "$work"/clap/ostrevane-gain-*.clap ]

# Ardour's scanner loads the VST3 bundle and reads its class.
"${bare[@]}" LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -f "$work"/vst3/*.vst3 >"$work/scan.log" 2>&1 ||
  { cat "$work/scan.log"; exit 1; }
grep -q "Found Plugin" "$work/scan.log"

# A second of a 440 Hz sine, rendered at unity gain (p0 0.5): the output
# holds the same samples.
python3 - "$work/in.wav" <<'PY'
import math, struct, sys
frames = 48000
data = b"".join(struct.pack("<ff", *(2 * [0.5 * math.sin(2 * math.pi * 440 * i / 48000)])) for i in range(frames))
header = b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVEfmt " + struct.pack("<IHHIIHH", 16, 3, 2, 48000, 384000, 8, 32)
open(sys.argv[1], "wb").write(header + b"data" + struct.pack("<I", len(data)) + data)
PY
"${bare[@]}" LV2_PATH="$work/lv2:/usr/lib/lv2" lv2apply -i "$work/in.wav" -o "$work/out.wav" -c p0 0.5 \
  urn:ostrevane:vst2:4F734678:gain
python3 - "$work/in.wav" "$work/out.wav" <<'PY'
import sys
def samples(path):
    data = open(path, "rb").read()
    start = data.index(b"data") + 8
    return data[start:]
assert samples(sys.argv[1]) == samples(sys.argv[2]), "the output differs from the input"
PY
echo "lv2apply rendered through the installed wrapper"
