#!/bin/sh
# Builds the Debian package as a distribution would (debian/: debhelper,
# dpkg-buildflags, the default build with no tests) from a copy of the
# working tree, then checks it with lintian: an error or a warning fails.
# Leaves the package in $KARUNO_DEB_DIR (by default a temporary folder that
# is removed) and prints how long the build took.
# Needs debhelper, lintian and the build's packages (scripts/install-deps.sh
# --tests installs them). Takes about two minutes on two cores.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/karuno-deb.XXXXXX")
keep=${KARUNO_DEB_DIR:-}
trap 'rm -rf "$work"' EXIT
for tool in dpkg-buildpackage dh lintian; do
  command -v "$tool" >/dev/null || { echo "debian-check: $tool is missing (scripts/install-deps.sh --tests)" >&2; exit 2; }
done

# Every development package a build needs (scripts/install-deps.sh) is a
# build dependency of the package.
needed=$(sed -n 's/^packages="\([^"]*\)"$/\1/p' "$root/scripts/install-deps.sh" | tr ' ' '\n' | grep -- '-dev$')
declared=$(sed -n '/^Build-Depends:/,/^[A-Z]/p' "$root/debian/control")
for package in $needed; do
  echo "$declared" | grep -qE "(^|[ ,])$package(,|$| )" ||
    { echo "debian-check: debian/control does not build-depend on $package (scripts/install-deps.sh needs it)" >&2; exit 1; }
done

# The files git knows, as they are now, without any build folder.
mkdir "$work/karuno"
(cd "$root" && git ls-files -z --cached --others --exclude-standard | xargs -0 cp --parents -t "$work/karuno")
start=$(date +%s)
(cd "$work/karuno" && DEB_BUILD_OPTIONS="parallel=$(nproc)" dpkg-buildpackage -us -uc -b >"$work/build.log" 2>&1) ||
  { tail -60 "$work/build.log"; echo "debian-check: the package does not build (above)" >&2; exit 1; }
echo "debian-check: built in $(($(date +%s) - start)) s"

deb=$(ls "$work"/karuno_*.deb)
# What the package holds: both programs, their links on the PATH, and no
# test or benchmark program.
contents=$(dpkg-deb -c "$deb")
for path in ./usr/lib/karuno/karuno ./usr/lib/karuno/krn ./usr/bin/karuno ./usr/bin/krn \
            ./usr/share/metainfo/io.github.karuno.metainfo.xml ./usr/share/applications/karuno.desktop; do
  echo "$contents" | grep -q " $path\( ->\|$\)" || { echo "debian-check: the package lacks $path" >&2; exit 1; }
done
if echo "$contents" | grep -E ' \./usr/(bin|lib)/.*(_test|bench|karuno-gen)'; then
  echo "debian-check: the package holds test or benchmark programs" >&2
  exit 1
fi
# The libraries loaded at their first use are dependencies all the same.
depends=$(dpkg-deb -f "$deb" Depends)
for package in libmigemo1 libicu; do
  echo "$depends" | grep -q "$package" || { echo "debian-check: the package does not depend on $package ($depends)" >&2; exit 1; }
done
lintian --fail-on error,warning --info "$work"/karuno_*.changes
echo "debian-check: lintian passed"
if [ -n "$keep" ]; then
  mkdir -p "$keep"
  cp "$deb" "$keep/"
  echo "debian-check: the package is in $keep/$(basename "$deb")"
fi
