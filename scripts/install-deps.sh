#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Tarvel needs.
# Idempotent: packages already present are left alone, so a second run is quick.
set -euo pipefail

packages=(
  # build
  g++ cmake ninja-build pkg-config
  qt6-base-dev qt6-qpa-plugins libgl-dev libcups2-dev
  libgtest-dev libgmock-dev
  # TLS connections
  libssl-dev openssl
  # fuzz harnesses: clang with libFuzzer and its sanitizer runtimes
  clang-14 libclang-rt-14-dev
  # fonts for layout and screenshots
  fonts-dejavu-core
  # real peers and tools the tests and benchmarks drive
  gophernicus pygopherd socat curl lynx
  # the TLS terminator the TLS test server puts in front of gophernicus
  stunnel4
  # print spooler with a PDF queue, and the tools that read its PDFs
  cups printer-driver-cups-pdf poppler-utils
  # external programs the transfer jobs start: the real decoder, and a real telnet
  sharutils inetutils-telnet
  # the desktop's handler of gopher:// links: validating and registering the entry, and
  # launching it as xdg-open and a desktop with a session of its own would
  desktop-file-utils xdg-utils libglib2.0-bin
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -eq 0 ]; then
  exit 0
fi

SUDO=
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get -o DPkg::Lock::Timeout=600 update
$SUDO apt-get -o DPkg::Lock::Timeout=600 install -y --no-install-recommends "${missing[@]}"
