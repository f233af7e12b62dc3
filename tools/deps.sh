#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, and only those that are missing.
# Sourced by ./run and ./test; safe to run again.
set -euo pipefail

tarvik_packages=(
    build-essential cmake ninja-build ccache pkg-config
    libgtest-dev libgmock-dev libbenchmark-dev libpugixml-dev
    nlohmann-json3-dev libeigen3-dev libsqlite3-dev libssl-dev libcurl4-openssl-dev libicu-dev
    qt6-base-dev libqt6svg6-dev qt6-translations-l10n
)

tarvik_install_missing() {
    local missing=()
    local pkg
    for pkg in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$pkg")
        fi
    done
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

tarvik_install_missing "${tarvik_packages[@]}"
