# Shared pieces of the scripts: package installation, the build, and a
# private Wine prefix with its display and server. Sourced, not run.

KRN_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
KRN_BUILD=${KRN_BUILD:-$KRN_ROOT/build}

krn_sudo() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }

# Installs from Debian's packages whatever of the list is missing.
krn_install_packages() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  if printf '%s\n' "${missing[@]}" | grep -q ':i386$'; then
    dpkg --print-foreign-architectures | grep -qx i386 || krn_sudo dpkg --add-architecture i386
  fi
  krn_sudo apt-get update -q
  krn_sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}

KRN_PACKAGES=(cmake make mingw-w64 g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix
              wine wine64 wine32:i386 xvfb xauth x11-utils imagemagick googletest
              fonts-wine g++ clang libclang-rt-14-dev python3 python3-jsonschema wixl msitools)

# Configures and builds one target: i686, x86_64 or native.
krn_build() {
  local target=$1 dir=$KRN_BUILD/$1 args=()
  case $target in
    native) args=(-DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang) ;;
    *) args=(-DCMAKE_TOOLCHAIN_FILE="$KRN_ROOT/cmake/$target-w64-mingw32.cmake") ;;
  esac
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    cmake -S "$KRN_ROOT" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${args[@]}" >/dev/null || return 1
  fi
  # The progress lines are left out; the build's own status is the result,
  # also when nothing but progress lines was printed (grep then fails).
  local status
  cmake --build "$dir" -j"$(nproc)" -- --no-print-directory 2>&1 | grep -vE '^\[ *[0-9]+%\]'
  status=${PIPESTATUS[0]}
  return "$status"
}

# A private display: Xvfb on a free number, which it names itself once it
# takes connections, so that runs started at the same time never share one.
# One that does not start in ten seconds fails, with what Xvfb printed.
krn_display_start() {
  local named said
  named=$(mktemp) said=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$named" >"$said" 2>&1 &
  KRN_XVFB_PID=$!
  for _ in $(seq 100); do
    grep -q . "$named" && break
    kill -0 "$KRN_XVFB_PID" 2>/dev/null || break
    sleep 0.1
  done
  if ! grep -q . "$named"; then
    echo "The private display could not be started (Xvfb -displayfd). Xvfb printed:" >&2
    cat "$said" >&2
    kill "$KRN_XVFB_PID" 2>/dev/null
    rm -f "$named" "$said"
    return 1
  fi
  export DISPLAY=":$(head -1 "$named")"
  rm -f "$named" "$said"
}

# A private, throw-away Wine prefix on its own display with one persistent
# wineserver. krn_wine_stop ends all of it. With "prepared", WINEPREFIX is a
# copy of a prefix that krn_wine_start has set up (krn_wine_copy_prefix).
krn_wine_start() {
  export WINEPREFIX=${WINEPREFIX:-$(mktemp -d /tmp/krn-wine.XXXXXX)}
  export WINEDEBUG=${WINEDEBUG:--all}
  export WINEDLLOVERRIDES="mscoree,mshtml="
  if [ -z "${KRN_KEEP_DISPLAY:-}" ] || [ -z "${DISPLAY:-}" ]; then
    krn_display_start || return 1
  fi
  mkdir -p "$WINEPREFIX" || return 1
  krn_wine_step "its wineserver" wineserver -p || return 1
  # The first Wine process starts Wine's services, which keep its output
  # open: run it here, with its output going to a file, not a pipe.
  if [ "${1:-}" = prepared ]; then
    krn_wine_step "the prepared prefix's start" wine wineboot
    return
  fi
  krn_wine_step "wineboot -i" wine wineboot -i || return 1
  # Wine's own fonts (fonts-wine), Marlett among them, which draws the caption
  # buttons: this Wine looks for them at <datadir>\../fonts, a path its file
  # lookup never finds, but it loads every font in the prefix's Fonts folder.
  [ -d /usr/share/wine/fonts ] && cp -n /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null
  # Every Windows installation has the default profile's environment key; a
  # new Wine prefix lacks it.
  krn_wine_step "the default profile's environment key" wine reg add 'HKU\.DEFAULT\Environment' /f || return 1
  # No window manager runs on the private display: Wine draws the captions.
  krn_wine_step "the X11 driver's setting" wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f || return 1
  krn_wine_step "the system environment key" wine reg add 'HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\Environment' /f
}

# krn_wine_step <what> <command...>: one step of a prefix's set-up, its
# output into a file; a step that fails says which, in which prefix, and
# what it printed.
krn_wine_step() {
  local what=$1 said status
  shift
  said=$(mktemp)
  "$@" >"$said" 2>&1 </dev/null
  status=$?
  if [ "$status" != 0 ]; then
    echo "The Wine prefix $WINEPREFIX could not be set up: $what ($*) ended with $status. It printed:" >&2
    cat "$said" >&2
  fi
  rm -f "$said"
  return "$status"
}

# Ends the prefix's wineserver, which writes the registry out, and the
# display; the prefix stays.
krn_wine_halt() {
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w >/dev/null 2>&1 || true
  [ -n "${KRN_XVFB_PID:-}" ] && kill "$KRN_XVFB_PID" 2>/dev/null
  return 0
}

krn_wine_stop() {
  krn_wine_halt
  case ${WINEPREFIX:-} in /tmp/krn-wine.*) krn_wine_remove "$WINEPREFIX" ;; esac
  return 0
}

# Removes a prefix, and the folder where its wineserver kept its socket (the
# prefix's "wineserver" file names it).
krn_wine_remove() {
  local server
  server=$(cat "$1/wineserver" 2>/dev/null)
  case $server in wine-?*) rm -rf "/tmp/$server" ;; esac
  rm -rf "$1"
}

# Copies a prefix that krn_wine_start set up, once its server has ended.
# Wine's own programs and libraries, most of a prefix's gigabyte, are hard
# links: no run writes them. The copy's wineserver will be its own, not the
# one the source names.
krn_wine_copy_prefix() {
  python3 - "$1" "$2" <<'PY'
import os, shutil, sys
source, target = sys.argv[1:]
def copy(src, dst):
    if src.lower().endswith((".dll", ".exe")):
        os.link(src, dst)
    else:
        shutil.copy2(src, dst)
shutil.copytree(source, target, symlinks=True, copy_function=copy,
                ignore=lambda folder, names: ["wineserver"] if folder == source else [])
PY
}

# The number of prefixes the Windows tests run in at once: one per core this
# process may use (nproc follows taskset), or KRN_PREFIXES.
krn_prefix_count() { echo "${KRN_PREFIXES:-$(nproc)}"; }

# Runs the Windows tests of the build in `build` in `count` prefixes at once,
# each a copy of `template` (set up by krn_wine_start, its server ended) on
# a display and a wineserver of its own. Every prefix runs the tests in
# CTest's order, one at a time, as a single prefix does: each GoogleTest
# program (label gtest) runs its share of the cases (GoogleTest's sharding:
# case k in prefix k mod count), every other test runs whole in the first
# prefix only. Under `out`/i are prefix i's CTest output (ctest.log), its
# exit status (status) and its Testing/ folder. Fails when a CTest failed.
krn_wine_tests() (
  local build=$1 template=$2 count=$3 out=$4 i pids=() failed=0 pid
  trap '[ ${#pids[@]} -gt 0 ] && kill "${pids[@]}" 2>/dev/null; wait; exit 143' TERM INT
  for ((i = 0; i < count; i++)); do
    mkdir -p "$out/$i"
    # CTest writes its Testing/ folder where it runs: one for each prefix.
    printf 'subdirs("%s")\n' "$build" >"$out/$i/CTestTestfile.cmake"
    krn_wine_shard "$out/$i" "$template" "$i" "$count" &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
  exit $failed
)

# Prefix `index` of krn_wine_tests, in folder `dir`: copied, started, its
# CTest run, then ended and removed (also when the run is ended from outside).
krn_wine_shard() (
  local dir=$1 template=$2 index=$3 count=$4 only=() ctest_pid= status
  [ "$index" = 0 ] || only=(-L '^gtest$')
  export WINEPREFIX=$dir/prefix GTEST_TOTAL_SHARDS=$count GTEST_SHARD_INDEX=$index
  trap 'exit 143' TERM
  trap '[ -n "$ctest_pid" ] && kill "$ctest_pid" 2>/dev/null; krn_wine_halt; krn_wine_remove "$WINEPREFIX"' EXIT
  krn_wine_copy_prefix "$template" "$WINEPREFIX" || exit 1
  krn_wine_start prepared || exit 1
  ctest --test-dir "$dir" --output-on-failure "${only[@]}" >"$dir/ctest.log" 2>&1 </dev/null &
  ctest_pid=$!
  wait "$ctest_pid"
  status=$?
  ctest_pid=
  echo "$status" >"$dir/status"
  exit "$status"
)
