#!/bin/sh
# Installs the build into a fresh prefix and checks what lands there: every
# file is listed in install_manifest.txt, the links on the PATH are relative
# and lead to the programs, the desktop entry and the AppStream metainfo
# pass their validators, the icons, man pages and licence are there, and
# the uninstall target removes everything the manifest lists.
# Usage: install_test.sh BUILD_DIR
set -eu
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "install test: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null
manifest="$build/install_manifest.txt"
[ -s "$manifest" ] || fail "no install_manifest.txt"

# Everything installed is in the manifest, and everything in it installed.
find "$prefix" \( -type f -o -type l \) | sort >"$prefix.found"
sort "$manifest" >"$prefix.listed"
if ! cmp -s "$prefix.found" "$prefix.listed"; then
  diff "$prefix.listed" "$prefix.found" >&2 || true
  rm -f "$prefix.found" "$prefix.listed"
  fail "the installed files and install_manifest.txt differ"
fi
rm -f "$prefix.found" "$prefix.listed"

for program in karuno krn; do
  link="$prefix/bin/$program"
  [ -L "$link" ] || fail "bin/$program is not a link"
  case $(readlink "$link") in /*) fail "bin/$program is an absolute link";; esac
  [ -x "$link" ] || fail "bin/$program leads nowhere"
done
[ "$("$prefix/bin/karuno" --version)" = "karuno 0.70" ] || fail "bin/karuno --version"
"$prefix/bin/krn" --help >/dev/null || fail "bin/krn --help"
# krn is linked as the program is: the C++ runtime is the system's shared
# one, which packagers expect (and security updates reach).
readelf -d "$prefix/lib/karuno/krn" | grep -q 'NEEDED.*libstdc++' || fail "krn carries its own C++ runtime"
# Installed beside the program, krn -v names the collection the program takes.
home=$(mktemp -d)
mkdir -p "$home/.local/share/karuno"
: >"$home/.local/share/karuno/EIGA0000.KRN"
taken=$(env -u KARUNO_DIR -u XDG_DATA_HOME HOME="$home" "$prefix/bin/krn" -v scan 2>&1 >/dev/null | grep '^krn: collection')
rm -rf "$home"
[ "$taken" = "krn: collection $home/.local/share/karuno/ (the XDG data folder, which holds data files)" ] ||
  fail "an installed krn took $taken"

share="$prefix/share"
for size in 16 32 48 64 128 256; do
  [ -s "$share/icons/hicolor/${size}x${size}/apps/karuno.png" ] || fail "no ${size}x${size} icon"
done
[ -s "$share/icons/hicolor/scalable/apps/karuno.svg" ] || fail "no scalable icon"
for page in karuno krn; do [ -s "$share/man/man1/$page.1" ] || fail "no man page $page.1"; done
[ -s "$share/doc/karuno/LICENSE" ] || fail "no licence"
[ -s "$share/man/man5/krn-pack.5" ] || fail "no man page krn-pack.5"
# Every relative link of the installed documents leads to an installed file.
for page in $(find "$share/doc/karuno" -name '*.md'); do
  for target in $(grep -o '](\([^)]*\))' "$page" | sed 's/^](//; s/)$//; s/#.*//' | grep -v '^https\?:' | grep -v '^$'); do
    [ -e "$(dirname "$page")/$target" ] || fail "${page#$share/doc/karuno/} links to $target, which is not installed"
  done
done
for completion in bash-completion/completions/krn zsh/site-functions/_krn fish/vendor_completions.d/krn.fish; do
  [ -s "$share/$completion" ] || fail "no completion $completion"
done
[ -s "$prefix/lib/karuno/KARWIN.HLP" ] || fail "no help file beside the program"

grep -q '^\.SH EXAMPLES' "$share/man/man1/krn.1" || fail "krn.1 has no EXAMPLES"
metainfo="$share/metainfo/io.github.karuno.metainfo.xml"
for element in '<url type="homepage">' '<screenshot type="default">' '<developer id=' '<developer_name>'; do
  grep -q "$element" "$metainfo" || fail "the metainfo has no $element"
done
desktop-file-validate "$share/applications/karuno.desktop" || fail "desktop entry"
appstreamcli validate --no-net "$share/metainfo/io.github.karuno.metainfo.xml" >/dev/null ||
  fail "metainfo: $(appstreamcli validate --no-net "$share/metainfo/io.github.karuno.metainfo.xml")"

cmake --build "$build" --target uninstall >/dev/null
left=$(find "$prefix" \( -type f -o -type l \) | head -1)
[ -z "$left" ] || fail "uninstall left $left"
echo "install test: ok"
