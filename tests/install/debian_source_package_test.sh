#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Debian source package, as a distribution builds it: the repository's
# files (nothing of a build) in a directory of their own, dpkg-buildpackage
# -us -uc, then lintian --pedantic on everything it made, which must say
# nothing that debian/ does not override with a reason. The binary package
# uses the shared C++ runtime, names its home page and what it suggests,
# keeps its documents compressed and holds the telnet service.
# debian_source_package_test.sh SOURCE_DIR VERSION
set -euo pipefail
source=$1 version=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }

tree=$scratch/zarvo-$version
mkdir -p "$tree"
if git -C "$source" rev-parse --git-dir >/dev/null 2>&1; then
  (cd "$source" && { git ls-files; git ls-files --others --exclude-standard; } | sort -u |
    while IFS= read -r f; do [ -e "$f" ] || [ -L "$f" ] && printf '%s\n' "$f"; done |
    tar -cf - -T -) | tar -xf - -C "$tree"
else
  (cd "$source" && tar -cf - --exclude='./build*' --exclude=./obj-\* .) | tar -xf - -C "$tree"
fi

[ "$(dpkg-parsechangelog -l "$tree/debian/changelog" -S Version)" = "$version" ] ||
  fail "debian/changelog is not at version $version"
(cd "$tree" && DEB_BUILD_OPTIONS="parallel=$(nproc)" dpkg-buildpackage -us -uc >"$scratch/build.log" 2>&1) ||
  { tail -30 "$scratch/build.log"; fail "dpkg-buildpackage -us -uc failed"; exit 1; }
changes=$scratch/zarvo_${version}_$(dpkg --print-architecture).changes
deb=$scratch/zarvo_${version}_$(dpkg --print-architecture).deb
[ -f "$changes" ] && [ -f "$deb" ] && [ -f "$scratch/zarvo_$version.dsc" ] ||
  fail "the build made no source and binary package: $(ls "$scratch")"

# Nothing at all, informational and pedantic tags included, but what an
# override explains.
lintian_out=$(lintian --pedantic --display-info --fail-on error,warning,info,pedantic "$changes" 2>&1 |
  grep -v '^running with root privileges') || true
lintian --pedantic --display-info --fail-on error,warning,info,pedantic "$changes" >/dev/null 2>&1 ||
  fail "lintian --pedantic: $lintian_out"
[ -z "$lintian_out" ] || fail "lintian --pedantic says: $lintian_out"
for overrides in "$tree"/debian/*lintian-overrides "$tree"/debian/source/lintian-overrides; do
  [ -f "$overrides" ] || continue
  grep -q '^#' "$overrides" || fail "$overrides gives no reason"
done

field() { dpkg-deb -f "$deb" "$1"; }
[ -n "$(field Homepage)" ] || fail "no Homepage"
for suggested in socat binkd mail-transport-agent; do
  [[ "$(field Suggests)" == *"$suggested"* ]] || fail "Suggests lacks $suggested: $(field Suggests)"
done
[[ "$(field Depends)" == *libstdc++6* ]] || fail "the C++ runtime is not the shared one: $(field Depends)"
contents=$(dpkg-deb -c "$deb" | awk '{ print $6 }')
for path in ./usr/bin/zarvo ./usr/bin/zarvo-sysop ./usr/bin/zarvo-serve \
  ./usr/lib/systemd/system/zarvo-telnet.socket ./usr/lib/systemd/system/zarvo-telnet@.service \
  ./usr/share/doc/zarvo/README.md.gz ./usr/share/doc/zarvo/changelog.gz ./usr/share/doc/zarvo/copyright \
  ./usr/share/man/man1/zarvo.1.gz ./usr/share/man/man5/zarvo.5.gz; do
  grep -qxF "$path" <<<"$contents" || fail "the package lacks $path"
done
! grep -q '^\./usr/share/doc/zarvo/README.md$' <<<"$contents" || fail "the README is not compressed"
exit $status
