#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, and only those that are missing.
# Sourced by ./run and ./test; safe to run again. Every name is a real Debian 12 package (never a
# virtual one, which dpkg-query never reports installed and so would be installed on every run).
# With TARVIK_DEPS_CHECK_ONLY=1 it only defines the list and the functions (see check-deps.sh).
set -euo pipefail

tarvik_packages=(
    build-essential cmake ninja-build ccache pkg-config
    libgtest-dev libgmock-dev libbenchmark-dev libpugixml-dev
    nlohmann-json3-dev libeigen3-dev libsqlite3-dev libssl-dev libcurl4-openssl-dev libicu-dev libarchive-dev
    qt6-base-dev qt6-svg-dev qt6-translations-l10n qt6-multimedia-dev qt6-webengine-dev qt6-webchannel-dev
    libboost-dev
    poppler-utils libcpp-httplib-dev qtkeychain-qt6-dev gnome-keyring libcairo2-dev fonts-urw-base35
    dbus-daemon python3
    avrdude dfu-util bossa-cli
    # independent readers of the Kalmet form text, dBASE tables and metafiles, for the tests
    fp-compiler python3-dbfread libwmf-bin
    # the validator of the desktop entries and a desktop's launcher of them, for the tests
    desktop-file-utils libglib2.0-bin
    # the browser the viewer page is tested in end to end, its driver and the Python that drives it
    chromium chromium-driver python3-selenium
    # the X server the visualisation page is seen coming on screen in, for the tests
    xvfb
)

# Prints, one a line, the named packages that are not installed.
tarvik_missing_packages() {
    local pkg status
    for pkg in "$@"; do
        status="$(dpkg-query -W -f='${Status}\n' "$pkg" 2>/dev/null || true)"
        if [[ "$status" != *"install ok installed"* ]]; then
            echo "$pkg"
        fi
    done
}

tarvik_install_missing() {
    local missing=()
    mapfile -t missing < <(tarvik_missing_packages "$@")
    if [ ${#missing[@]} -eq 0 ]; then
        return 0
    fi
    echo "Instaluji chybějící balíčky: ${missing[*]}"
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then
        sudo="sudo"
    fi
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

if [ "${TARVIK_DEPS_CHECK_ONLY:-0}" != 1 ]; then
    tarvik_install_missing "${tarvik_packages[@]}"
fi
