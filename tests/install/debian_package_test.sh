#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian package from a finished build tree, unpacks it into a
# scratch root and runs the installed door there: --version, --help and a
# local-mode session with the packaged example drop file and script.
# debian_package_test.sh BUILD_DIR VERSION PROGRAMS(comma-separated) EXAMPLES_DIR
set -euo pipefail
build=$1 version=$2 examples=$4
IFS=, read -r -a programs <<<"$3"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/pkg" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log"; echo "FAIL: cpack"; exit 1; }
debs=("$scratch"/pkg/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "FAIL: no single .deb: ${debs[*]}"; exit 1; }
deb=${debs[0]}
dpkg-deb -I "$deb"

# What a distribution asks of a package: no lintian error and no warning.
lintian_out=$(lintian --fail-on error,warning "$deb" 2>&1) ||
  fail "lintian: $lintian_out"

[ "$(dpkg-deb -f "$deb" Package)" = zarvo ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version is not $version"
# The door links the C++ runtime in; the C library is always a dependency.
depends=$(dpkg-deb -f "$deb" Depends)
[[ ", $depends," == *", libc6 "* || ", $depends," == *", libc6,"* ]] || fail "Depends lacks libc6: $depends"

root=$scratch/root
dpkg -x "$deb" "$root"
for program in "${programs[@]}"; do
  [ -x "$root/usr/bin/$program" ] || fail "usr/bin/$program not installed"
  man=$root/usr/share/man/man1/$program.1.gz
  [ -f "$man" ] || { fail "$man not installed"; continue; }
done
for page in man1/zarvo.1.gz man5/zarvo.5.gz; do
  file=$root/usr/share/man/$page
  [ -f "$file" ] || { fail "$page not installed"; continue; }
  warnings=$(zcat "$file" | groff -ww -man -Tutf8 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$page: $warnings"
done
docs=$root/usr/share/doc/zarvo
# The pages name where this package put the examples.
zcat "$root/usr/share/man/man1/zarvo.1.gz" | grep -qF /usr/share/doc/zarvo/examples ||
  fail "zarvo.1 does not name /usr/share/doc/zarvo/examples"
grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$docs/copyright" ||
  fail "copyright is not in the machine-readable format"
grep -qx 'License: Expat' "$docs/copyright" || fail "copyright names no MIT (Expat) licence"
# The newest changelog entry is this version's.
[[ "$(zcat "$docs/changelog.gz" | head -1)" == "zarvo ($version) "* ]] ||
  fail "changelog.gz does not start with version $version: $(zcat "$docs/changelog.gz" | head -1)"
for f in $(cd "$examples" && find . -type f); do
  cmp -s "$examples/$f" "$docs/examples/$f" || fail "example $f not installed as it is"
done

door=$root/usr/bin/zarvo
out=$("$door" --version) || fail "--version exit status $?"
[ "$(head -1 <<<"$out")" = "zarvo $version" ] || fail "--version printed: $out"
grep -qx 'Copyright (C) 2026 The Zarvo developers' <<<"$out" || fail "--version has no copyright line: $out"
out=$("$door" --help) || fail "--help exit status $?"
grep -q "^Usage: zarvo " <<<"$out" || fail "--help printed: $out"
if [ -x "$root/usr/bin/zarvo-sysop" ]; then
  "$root/usr/bin/zarvo-sysop" --help >/dev/null || fail "zarvo-sysop --help exit status $?"
  out=$("$root/usr/bin/zarvo-sysop" --version) || fail "zarvo-sysop --version exit status $?"
  [ "$(head -1 <<<"$out")" = "zarvo-sysop $version" ] || fail "zarvo-sysop --version printed: $out"
  grep -qx 'Copyright (C) 2026 The Zarvo developers' <<<"$out" ||
    fail "zarvo-sysop --version has no copyright line: $out"
  completion=$root/usr/share/bash-completion/completions/zarvo-sysop
  [ -f "$completion" ] && bash -n "$completion" || fail "bash completion not installed"
fi

# A caller at the local keyboard answers the example script: Y, 2400, blue,
# Enter at the pause, a one-line essay and the empty line that ends it.
node=$scratch/node
mkdir "$node"
cp "$docs/examples/SFDOORS.DAT" "$docs/examples/ZARVO.QUE" "$node/"
run() { (cd "$node" && printf "$1" | "$door" "${@:2}" >"$node/screen" 2>&1); }
run 'Y\r2400\rblue\r\rMy system is a 286.\r\r' /O || fail "session exit status $?"
grep -q "Please Wait - Zarvo is returning to the Bulletin Board" "$node/screen" ||
  fail "session did not return to the board: $(cat -v "$node/screen")"
dash80=$(printf '%080d' 0 | tr 0 -)
expected=$(printf ' \r\n%s\r\nCALLER ONE DATE TIME\r\n1.     Y\r\nend of modem question \r\n2.     2400\r\n3.     blue\r\n4.     My system is a 286.\r\n    \r\n' "$dash80" | cat -v)
answers=$(sed -E 's/^CALLER ONE [0-9]{2}-[0-9]{2}-[0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}\r$/CALLER ONE DATE TIME\r/' "$node/ZARVO.ANS" | cat -v)
[ "$answers" = "$expected" ] || fail "ZARVO.ANS is:
$answers
expected:
$expected"
grep -qE $'^[0-9]{2}-[0-9]{2}-[0-9]{4}[0-9]{2}:[0-9]{2}:[0-9]{2}CALLER ONE\r$' "$node/zarvo.dat" &&
  [ "$(wc -l <"$node/zarvo.dat")" -eq 1 ] || fail "zarvo.dat is: $(cat -v "$node/zarvo.dat")"

# The register refuses the same caller under /O.
run '' /O || fail "refusal exit status $?"
grep -q "You have already answered this questionaire on " "$node/screen" ||
  fail "no refusal: $(cat -v "$node/screen")"
[ "$(wc -l <"$node/zarvo.dat")" -eq 1 ] || fail "the refused run was registered"
exit $status
