#!/usr/bin/env bash
# Installs what building, running and testing the tool need on Debian 12, then builds it
# (build/); with --packages, installs and builds nothing.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake g++ make pkg-config qt6-base-dev qt6-serialport-dev libgl-dev
          libqt6sql6-sqlite libqt6sql6-psql libpq-dev qt6-translations-l10n
          postgresql openssl poppler-utils python3 sqlite3
          xvfb xauth fonts-dejavu-core
          dpkg-dev desktop-file-utils
          libmodbus-dev
          clang libclang-rt-14-dev clang-tidy-14 clang-format valgrind)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    # The tests start PostgreSQL clusters of their own; the package's default cluster would only
    # be a server left running on the machine.
    if [[ " ${missing[*]} " == *" postgresql "* ]]; then
        $sudo mkdir -p /etc/postgresql-common/createcluster.d
        echo "create_main_cluster = false" |
            $sudo tee /etc/postgresql-common/createcluster.d/talvera-tests.conf >/dev/null
    fi
    $sudo apt-get update -q
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

[ "${1:-}" != --packages ] || exit 0
# Line tables are what a backtrace, valgrind and a profiler read, and they build a fifth faster
# than full debug information.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"
cmake --build build -j2
