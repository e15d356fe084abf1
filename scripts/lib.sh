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
              fonts-wine g++ clang libclang-rt-14-dev python3 wixl msitools)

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
  cmake --build "$dir" -j"$(nproc)" -- --no-print-directory 2>&1 | grep -vE '^\[ *[0-9]+%\]' || true
  return "${PIPESTATUS[0]}"
}

# A private, throw-away Wine prefix on its own display with one persistent
# wineserver. krn_wine_stop ends all of it.
krn_wine_start() {
  export WINEPREFIX=${WINEPREFIX:-$(mktemp -d /tmp/krn-wine.XXXXXX)}
  export WINEDEBUG=${WINEDEBUG:--all}
  export WINEDLLOVERRIDES="mscoree,mshtml="
  if [ -z "${KRN_KEEP_DISPLAY:-}" ] || [ -z "${DISPLAY:-}" ]; then
    local n
    for n in $(seq 90 140); do [ -e /tmp/.X$n-lock ] || break; done
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    KRN_XVFB_PID=$!
    export DISPLAY=":$n"
    for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
  fi
  wineserver -p >/dev/null 2>&1 </dev/null
  # The first Wine process starts Wine's services, which keep its output
  # open: run it here, with its output going nowhere.
  wine wineboot -i >/dev/null 2>&1 </dev/null
  # Wine's own fonts (fonts-wine), Marlett among them, which draws the caption
  # buttons: this Wine looks for them at <datadir>\../fonts, a path its file
  # lookup never finds, but it loads every font in the prefix's Fonts folder.
  [ -d /usr/share/wine/fonts ] && cp -n /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null
  # Every Windows installation has the default profile's environment key; a
  # new Wine prefix lacks it.
  wine reg add 'HKU\.DEFAULT\Environment' /f >/dev/null 2>&1 </dev/null
  # No window manager runs on the private display: Wine draws the captions.
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1 </dev/null
  wine reg add 'HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\Environment' /f >/dev/null 2>&1 </dev/null
}

krn_wine_stop() {
  wineserver -k >/dev/null 2>&1 || true
  [ -n "${KRN_XVFB_PID:-}" ] && kill "$KRN_XVFB_PID" 2>/dev/null
  case ${WINEPREFIX:-} in /tmp/krn-wine.*) rm -rf "$WINEPREFIX" ;; esac
  return 0
}
