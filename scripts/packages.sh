# shellcheck shell=bash disable=SC2034
# Debian 12 packages and build steps shared by scripts/run and scripts/test.
# Source this file; it defines lists and functions only.

# Compiler, build tools and the libraries pikora is built against (libsndfile,
# libpulse, ALSA and libpng: the media helper decodes sounds with libsndfile,
# plays them through the sound server or ALSA, and reads only the rows of a
# PNG that show; libxkbcommon-dev: Qt6Gui's CMake files look for XKB;
# python3: the configuration of the end-to-end tests looks for it).
PIKORA_BUILD_PACKAGES=(g++ cmake ninja-build pkg-config qt6-base-dev libxcb1-dev libsndfile1-dev libpulse-dev
                       libasound2-dev libpng-dev libxkbcommon-dev python3)

# cpack -G DEB: dpkg-shlibdeps computes the dependencies, file finds the binaries;
# dpkg-buildpackage builds the debian/ package with debhelper; hardening-check
# (devscripts) checks both.
PIKORA_PACKAGE_PACKAGES=(dpkg-dev file debhelper devscripts)

# What the program needs at run time beside the libraries it links: Qt's
# Japanese translations and a Japanese font.
PIKORA_RUN_PACKAGES=(qt6-translations-l10n fonts-ipafont-gothic)

# scripts/run without a display: a virtual X server, window manager, tray host
# and the screenshot tool.
PIKORA_HEADLESS_PACKAGES=(xvfb xauth openbox tint2 imagemagick x11-utils)

# The tests: X server, window manager, tray host, X tools, AT-SPI, a sound server,
# libfaketime, strace (kills at chosen system calls), the sanitizer/valgrind tooling,
# pytest with subtests (the end-to-end tests' runner and fixtures), Python's X, image
# and process libraries (windows and properties, screenshots and the hostile pictures,
# a PNG too large to hold in memory, the clock's process figures), Qt's QSettings for Python (the
# settings file read as QSettings reads it), the checkers of the Debian package,
# Clang for the second compiler's build, and the other desktops the clock is tried
# on (StatusNotifierItem panels of LXQt and XFCE, weston with XWayland, RandR monitors,
# Qt's Wayland platform for weston without XWayland, i3 with i3bar, icewm and
# fluxbox with their own trays, sway headless with XWayland, MATE's marco with the
# mouse settings schema it needs to start), and PyXDG for openbox's xdg-autostart,
# which the autostart entries are checked against.
PIKORA_TEST_PACKAGES=(xvfb xauth openbox tint2 xdotool x11-utils wmctrl imagemagick x11-apps
                      dbus-x11 at-spi2-core python3 python3-pytest python3-pytest-subtests python3-pyatspi
                      python3-psutil python3-xlib python3-pyqt6 python3-png
                      pulseaudio pulseaudio-utils sox alsa-utils faketime strace libclang-rt-14-dev valgrind python3-pil
                      "${PIKORA_PACKAGE_PACKAGES[@]}" lintian appstream desktop-file-utils man-db clang
                      lxqt-panel xfce4-panel xfwm4 xfconf weston xwayland x11-xserver-utils qt6-wayland
                      i3-wm icewm fluxbox sway python3-xdg marco mate-settings-daemon-common)

PIKORA_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# pikora_install_packages PACKAGE...: install the ones that are not installed yet,
# with one apt-get update and one apt-get install (through sudo when not root).
pikora_install_packages() {
  local missing=() p status
  for p in "$@"; do
    status="$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)"
    [ "$status" = "install ok installed" ] || missing+=("$p")
  done
  [ "${#missing[@]}" -eq 0 ] && return 0
  # drop duplicates, keep the order
  local -A seen=()
  local unique=()
  for p in "${missing[@]}"; do
    [ -n "${seen[$p]:-}" ] || { seen[$p]=1; unique+=("$p"); }
  done
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "need root or sudo to install: ${unique[*]}" >&2; return 1; }
    sudo=(sudo)
  fi
  echo "== installing Debian packages: ${unique[*]}"
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${unique[@]}"
}

# pikora_configure DIR [CMAKE-ARG...]: configure DIR under the source tree
# (Ninja, RelWithDebInfo, Debian's python3 for the end-to-end tests).
pikora_configure() {
  local dir="$PIKORA_ROOT/$1"
  shift
  # A tree configured with another generator cannot be reused by Ninja.
  if [ -f "$dir/CMakeCache.txt" ] && ! grep -q '^CMAKE_GENERATOR:INTERNAL=Ninja$' "$dir/CMakeCache.txt"; then
    echo "== $dir was configured with another generator; configuring it anew"
    rm -rf "$dir/CMakeCache.txt" "$dir/CMakeFiles"
  fi
  echo "== configuring $dir"
  cmake -S "$PIKORA_ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DPython3_EXECUTABLE=/usr/bin/python3 "$@"
}

# pikora_build DIR [CMAKE-ARG...]: configure and build everything in DIR.
pikora_build() {
  pikora_configure "$@"
  echo "== building $PIKORA_ROOT/$1"
  cmake --build "$PIKORA_ROOT/$1"
}
