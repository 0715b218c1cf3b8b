#!/bin/sh
# Builds one module library from its source folder modules/<modsubdir>/<mod> below the
# program folder. The two assignments below are set by the build tools before each run.
# Prints "0" on success, the build's messages otherwise.
modsubdir=
mod=

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
for name in "$modsubdir" "$mod"; do
  case "$name" in
    ''|*[!a-z0-9_]*) echo "Ungültiger Modul- oder Ordnername: '$name'"; exit 1 ;;
  esac
done
src="$root/modules/$modsubdir/$mod"
build="$here/build/$mod"
log="$here/build/$mod.log"
mkdir -p "$here/build"
if cmake -S "$here/project" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
     -DZT_MODULE_NAME="$mod" -DZT_MODULE_SOURCE="$src" >"$log" 2>&1 \
   && cmake --build "$build" >>"$log" 2>&1; then
  echo 0
else
  cat "$log"
  echo "ERROR"
fi
