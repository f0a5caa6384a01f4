#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache lld pkg-config python3
  # The sanitizer build is compiled with clang, with its sanitizer runtimes.
  clang libclang-rt-dev
  libboost-dev libboost-system-dev libsafec-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  gcovr pciutils tmux socat tcl ethtool tshark python3-scapy python3-crcmod zlib1g-dev libz-mingw-w64-dev jq
  python3-numpy python3-scipy python3-pexpect sigrok-cli python3-pyte python3-lark nlohmann-json3-dev
  # The Windows cross-build and its tests under wine.
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine64 wine googletest
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
