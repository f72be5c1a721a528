#!/usr/bin/env bash
# Installs the Debian 12 packages Tarnwell needs to build, test and run.
# Idempotent: when everything is already there, apt is not touched.
set -euo pipefail

packages=(
    # build
    cmake g++ make pkg-config
    qt6-base-dev qt6-base-dev-tools libgl-dev
    # run: SQLite driver, platform plugins (xcb, offscreen), JPEG support
    libqt6sql6-sqlite qt6-qpa-plugins libqt6gui6
    # Chinese for the dialogs Qt itself draws (file dialog, print preview)
    qt6-translations-l10n
    # fonts: 宋体 stands in as WenQuanYi Zen Hei, the report's KaiTi as AR PL UKai
    fonts-wqy-zenhei fonts-arphic-ukai fontconfig
    # tests and looking at the program: a virtual display, PDF to text and
    # pictures, screenshots, the sqlite3 shell
    xvfb xauth x11-apps xdotool poppler-utils imagemagick sqlite3 libsqlite3-dev
    # benchmarks
    libbenchmark-dev
    # whole-school export: the XLSX and iCalendar writers
    libxlsxwriter-dev libical-dev
    # independent readers the export tests check those files with
    python3-openpyxl python3-icalendar
    # the web pages checked as a browser reads them: html5lib parses them
    # strictly by the HTML5 rules (any parse error fails), tidy reports what
    # it finds wrong in them
    python3-html5lib tidy
    # staff import: a real CSV parser (quotes, commas and line breaks in fields)
    libcsv-dev
    # several seats on one school: the server engine talks to PostgreSQL
    # through libpq; the tests run a throwaway postgresql-15 cluster of their
    # own (setpriv from util-linux runs it unprivileged when started as root)
    libpq-dev postgresql-15 util-linux
    # end-to-end test through the accessibility interface
    python3 python3-pyatspi at-spi2-core dbus dbus-x11 gir1.2-atspi-2.0 python3-gi
    # automatic arrangement: Gecode, the constraint solver behind 自动排课
    libgecode-dev
    # a window manager, for the window heights under a real one
    openbox
)

# The Windows build (scripts/windows, install-deps.sh --windows): the MinGW
# cross compiler with posix threads, Debian's source packages unpacked and
# built (dpkg-source, tclsh for SQLite's amalgamation, ninja for qtbase), Wine
# to run and test the .exe files in a Chinese locale, NSIS for the setup
# program, a Latin face for the test font folder.
if [ "${1:-}" = "--windows" ]; then
    packages+=(
        mingw-w64 g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
        dpkg-dev patch xz-utils tcl ninja-build
        wine64 locales nsis openbox fonts-dejavu-core
    )
fi

missing=()
for pkg in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$pkg")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
    echo "install-deps: these packages are missing: ${missing[*]}" >&2
    echo "install-deps: run this script as root (or with sudo) to install them." >&2
    exit 1
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
