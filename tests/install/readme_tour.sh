#!/bin/bash
# Runs every command of the README's tour, in order, as a reader following it
# would: from a checkout whose build/ holds the tool and the fixtures and
# whose demo/ was just made by scripts/demo.sh, with a Wine prefix, a home
# and an X server of its own. A command is a line of a fenced block that
# starts with `$`, `cd `, `export ` or an assignment; the lines after it are
# what it prints, and one starting with "ostrevane: error:" means that the
# command fails. `show` runs until it says what it shows, then gets Ctrl-C.
#
#   readme_tour.sh BUILD_DIR README
set -euo pipefail
build=$(cd "$1" && pwd) readme=$(realpath "$2")
source_dir=$(cd "$(dirname "$0")/../.." && pwd)

work=$(mktemp -d)
xvfb=
cleanup() {
  WINEPREFIX="$work/checkout/build/wineprefix" /usr/lib/wine/wineserver -k 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# The checkout as the reader has it, with a fresh prefix and home.
mkdir -p "$work/checkout/build" "$work/home"
ln -s "$build/host" "$build/windows-x86_64" "$build/windows-i686" "$work/checkout/build/"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache"
unset XDG_DATA_HOME LV2_PATH WINEPREFIX

# An X server for `show`, on a display number nobody uses.
for n in $(seq 500 599); do
  [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
  Xvfb ":$n" -nolisten tcp -screen 0 1024x768x24 >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.05; done
  export DISPLAY=":$n"
  break
done

cd "$work/checkout"
WINEPREFIX="$work/checkout/build/wineprefix" bash "$source_dir/scripts/demo.sh" "$work/checkout/build" "$work/checkout/demo" >/dev/null

# The fenced blocks of the tour, from its heading to the library's section.
awk '/^## The `ostrevane` tool/ { tour = 1 }
     /^## Using libostrevane/ { tour = 0 }
     tour && /^```/ { inside = !inside; next }
     tour && inside { print }' "$readme" >"$work/tour.txt"

is_command() { [[ $1 =~ ^(\$|cd\ |export\ |[A-Z_][A-Z0-9_]*=) ]]; }

mapfile -t lines <"$work/tour.txt"
count=0
for ((i = 0; i < ${#lines[@]}; i++)); do
  line=${lines[i]}
  is_command "$line" || continue
  command=${line%%  #*}   # drop a trailing comment
  command=${command%"${command##*[! ]}"}
  expect_failure=0
  for ((j = i + 1; j < ${#lines[@]}; j++)); do
    is_command "${lines[j]}" && break
    [[ ${lines[j]} == "ostrevane: error:"* ]] && expect_failure=1
  done
  count=$((count + 1))
  echo "tour: $command"
  if [[ $command == *" show "* ]]; then
    eval "exec $command" >"$work/out" 2>"$work/err" &
    pid=$!
    for _ in $(seq 600); do grep -q "^showing " "$work/err" && break; sleep 0.1; done
    kill -INT "$pid" 2>/dev/null || true
    status=0
    wait "$pid" || status=$?
    if ! grep -q "^showing " "$work/err" || [ "$status" -ne 130 ]; then
      echo "readme_tour.sh: \`$command\` did not show the editor and end on Ctrl-C (exit $status):" >&2
      cat "$work/err" >&2
      exit 1
    fi
    continue
  fi
  status=0
  eval "$command" >"$work/out" 2>"$work/err" || status=$?
  if [ "$expect_failure" -eq 1 ]; then
    if [ "$status" -eq 0 ] || ! grep -q "^ostrevane: error: " "$work/err"; then
      echo "readme_tour.sh: \`$command\` should fail with an error line (exit $status)" >&2
      exit 1
    fi
  elif [ "$status" -ne 0 ]; then
    echo "readme_tour.sh: \`$command\` failed (exit $status):" >&2
    cat "$work/out" "$work/err" >&2
    exit 1
  fi
done
echo "readme_tour.sh: $count commands ran as the README says"
[ "$count" -gt 20 ]
