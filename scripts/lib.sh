# Shared by scripts/run and scripts/test: installs what is missing and builds.
# shellcheck shell=bash

GLEANER_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

gleaner_sudo() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# Installs the Debian packages in "$@" that are not installed yet.
gleaner_install() {
    local missing=()
    local pkg
    for pkg in "$@"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' \
            || missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    gleaner_sudo env DEBIAN_FRONTEND=noninteractive apt-get update -q
    # The IRC server package would start a system-wide daemon; keep services from starting.
    local policy=/usr/sbin/policy-rc.d made_policy=0
    if [ ! -e "$policy" ]; then
        printf '#!/bin/sh\nexit 101\n' | gleaner_sudo tee "$policy" >/dev/null
        gleaner_sudo chmod 755 "$policy"
        made_policy=1
    fi
    gleaner_sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
        "${missing[@]}"
    local rc=$?
    [ "$made_policy" -eq 1 ] && gleaner_sudo rm -f "$policy"
    return $rc
}

GLEANER_BUILD_PACKAGES=(cmake ninja-build g++ pkg-config qt6-base-dev libcanberra-dev
    libgl-dev fonts-dejavu-core)
# The IRC server and the XDCC bot of the demo network (scripts/demo-network) and of the tests.
GLEANER_DEMO_PACKAGES=(ngircd iroffer)
# The suite also builds with clang and its address and undefined-behaviour sanitizers, checks
# the installed desktop entry, AppStream metadata and man page with their validators, makes the
# TLS tests' certificates with the openssl program, logs in by SASL on an IRC server with
# services, and checks the C++ files against clang-format 14.
GLEANER_TEST_PACKAGES=(libgtest-dev libgmock-dev "${GLEANER_DEMO_PACKAGES[@]}" openssl clang
    libclang-rt-14-dev desktop-file-utils appstream groff-base inspircd atheme-services
    clang-format-14)

# gleaner_build DIR BUILD_TYPE TESTS(ON|OFF) [CMAKE_OPTION...]
gleaner_build() {
    local dir=$1 type=$2 tests=$3
    shift 3
    cmake -S "$GLEANER_ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" \
        -DGLEANER_BUILD_TESTS="$tests" "$@" >/dev/null || return 1
    cmake --build "$dir" -j "$(nproc)"
}

# Builds iroffer-dinoex from the shared peers, once per source snapshot, and prints the binary's
# path; prints nothing when the shared peers are not there.
gleaner_dinoex() {
    local source="$GLEANER_ROOT/../shared/peers/iroffer-dinoex"
    [ -d "$source" ] || return 0
    local packages
    read -r -a packages <<< "$(sh "$source/build.sh" --deps)"
    gleaner_install "${packages[@]}" >&2
    local snapshot build
    snapshot="$(basename "$(ls "$source"/iroffer-dinoex-*.tar.gz)" .tar.gz)"
    build="$GLEANER_ROOT/build-dinoex/$snapshot"
    if [ ! -x "$build/iroffer" ]; then
        sh "$source/build.sh" "$build" >/dev/null
    fi
    echo "$build/iroffer"
}
