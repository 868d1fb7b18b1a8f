#!/bin/sh
# Installs the Debian packages the project needs, only those that are missing:
# what a build of the program and krn needs, and with --tests also what the
# test suites, benchmarks and checks need (scripts/test.sh asks for those).
# Uses sudo when not run as root.
set -eu
packages="cmake g++ make pkg-config qt6-base-dev qt6-charts-dev qt6-translations-l10n libgl-dev libicu-dev libmigemo-dev cmigemo-common libcpp-httplib-dev fonts-ipafont-gothic fontconfig"
if [ "${1:-}" = --tests ]; then
  packages="$packages libgtest-dev libgmock-dev googletest
    libbenchmark-dev ripgrep hyperfine python3 time xvfb libxcb1-dev libxcb-xtest0-dev
    libsm-dev libice-dev dbus-daemon at-spi2-core
    strace appstream desktop-file-utils clang libclang-rt-14-dev zsh fish
    chromium chromium-driver wrk debhelper lintian python3-yaml"
fi
missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
echo "Installing:$missing"
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q $missing
