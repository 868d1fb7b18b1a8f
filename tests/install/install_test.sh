#!/bin/sh
# Installs the build into a fresh prefix and checks what lands there: every
# file is listed in install_manifest.txt, the links on the PATH are relative
# and lead to the programs, the desktop entry and the AppStream metainfo
# pass their validators, the icons, man pages and licence are there, and
# the uninstall target removes everything the manifest lists and the
# folders the install made, under the DESTDIR of the install only.
# Usage: install_test.sh BUILD_DIR
set -eu
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "install test: $*" >&2; exit 1; }

# A folder that held something before the install, and one that was empty:
# both stay after the uninstall, with what they held.
mkdir -p "$prefix/share/applications" "$prefix/bin"
: >"$prefix/share/applications/other.desktop"
cmake --install "$build" --prefix "$prefix" >/dev/null
manifest="$build/install_manifest.txt"
[ -s "$manifest" ] || fail "no install_manifest.txt"

# Everything installed is in the manifest, and everything in it installed.
find "$prefix" \( -type f -o -type l \) ! -name other.desktop | sort >"$prefix.found"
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
# Every krn command starts without the libraries only some need: ICU is
# loaded by an import, the web server's by krn-serve, installed beside krn.
readelf -d "$prefix/lib/karuno/krn" | grep -E 'NEEDED.*(icu|httplib|ssl|crypto)' >&2 &&
  fail "krn is linked with libraries only import or serve need"
# krn serve reaches krn-serve, which reads the address itself.
"$prefix/bin/krn" serve --listen nowhere 2>&1 | grep -q -- '--listen takes ADDR:PORT' ||
  fail "bin/krn serve does not reach krn-serve"
# Installed beside the program, krn -v names the collection the program takes.
home=$(mktemp -d)
mkdir -p "$home/.local/share/karuno"
: >"$home/.local/share/karuno/EIGA0000.KRN"
taken=$(env -u KARUNO_DIR -u XDG_DATA_HOME HOME="$home" "$prefix/bin/krn" -v scan 2>&1 >/dev/null | grep '^krn: collection')
rm -rf "$home"
[ "$taken" = "krn: collection $home/.local/share/karuno/ (the XDG data folder, which holds data files)" ] ||
  fail "an installed krn took $taken"
# A new user's first scan: the prefix is the user's own (writable), yet the
# new collection is the XDG folder, made by krn, and empty.
home=$(mktemp -d)
taken=$(env -u KARUNO_DIR -u XDG_DATA_HOME HOME="$home" "$prefix/bin/krn" -v scan 2>&1 >/dev/null | grep '^krn: collection') ||
  fail "a new user's first krn scan failed"
made=$(stat -c %a "$home/.local/share/karuno" 2>/dev/null || echo missing)
rm -rf "$home"
[ "$taken" = "krn: collection $home/.local/share/karuno/ (the XDG data folder, for a new collection)" ] ||
  fail "a new user's krn took $taken"
[ "$made" = 700 ] || fail "the new collection folder is $made, not a folder of mode 700"
[ -z "$(find "$prefix/lib/karuno" -name '*.KRN' -o -name '.karuno*')" ] || fail "krn wrote into the program's folder"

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
for element in '<url type="homepage">' '<screenshot type="default">' '<developer_name>'; do
  grep -q "$element" "$metainfo" || fail "the metainfo has no $element"
done
desktop-file-validate "$share/applications/karuno.desktop" || fail "desktop entry"
# Strict: the validator's notes count as faults too, as they do for the
# checks of distributions (Debian 12's appstream 0.16 knows <developer_name>,
# not yet the <developer> element of later versions).
appstreamcli validate --strict --no-net "$metainfo" >/dev/null ||
  fail "metainfo: $(appstreamcli validate --strict --no-net "$metainfo")"

# An uninstall under a DESTDIR the install did not use is refused and
# removes nothing: the real prefix keeps every file.
stage=$(mktemp -d)
trap 'rm -rf "$prefix" "$stage"' EXIT
listed=$(grep -c "" "$manifest")
if DESTDIR="$stage" cmake --build "$build" --target uninstall >"$stage.log" 2>&1; then
  fail "an uninstall under DESTDIR took the real install: $(cat "$stage.log")"
fi
grep -q "run the uninstall without DESTDIR" "$stage.log" || fail "refused uninstall said: $(cat "$stage.log")"
rm -f "$stage.log"
[ "$(find "$prefix" \( -type f -o -type l \) ! -name other.desktop | wc -l)" -eq "$listed" ] ||
  fail "an uninstall under another DESTDIR removed files of the real prefix"

# The uninstall removes the files and the folders the install made, and
# only those.
cmake --build "$build" --target uninstall >/dev/null
left=$(cd "$prefix" && find . -mindepth 1 | sort | tr '\n' ' ')
[ "$left" = "./bin ./share ./share/applications ./share/applications/other.desktop " ] ||
  fail "uninstall left $left"

# Staged as a package build stages it: the files land under DESTDIR only,
# and the uninstall under the same DESTDIR empties it again.
DESTDIR="$stage" cmake --install "$build" --prefix /usr >/dev/null
[ -x "$stage/usr/lib/karuno/krn" ] || fail "nothing staged in DESTDIR"
[ "$(find "$stage" \( -type f -o -type l \) | wc -l)" -eq "$(grep -c "" "$manifest")" ] ||
  fail "the staged files and install_manifest.txt differ"
DESTDIR="$stage" cmake --build "$build" --target uninstall >/dev/null
left=$(find "$stage" -mindepth 1 | head -1)
[ -z "$left" ] || fail "the staged uninstall left $left"
echo "install test: ok"
