#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The bash completion of zarvo-sysop offers the commands --help lists, and
# for each command every option its --help lists, and nothing that it does
# not.
# bash_completion_test.sh COMPLETION_SCRIPT ZARVO_SYSOP
set -euo pipefail
script=$1 sysop=$2
status=0
fail() { echo "FAIL: $*"; status=1; }

bash -n "$script" || fail "syntax"
# shellcheck source=/dev/null
source "$script"

complete_words() {
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _zarvo_sysop
    printf '%s\n' "${COMPREPLY[@]}" | sort -u | grep -v '^$' || true
}

# The options a --help lists: the names before the description column.
help_options() {
    "$sysop" "$@" --help | sed -n 's/^  \(-[^ ]*\).*/\1/p' | tr ',' '\n' | sort -u
}

# The commands --help lists: the names under "Subcommands:".
help_commands() {
    "$sysop" --help | sed -n '/^Subcommands:/,$ s/^  \([a-z][a-z-]*\) .*/\1/p' | sort -u
}

commands=$(help_commands)
[ -n "$commands" ] || fail "--help lists no command"
[ "$(complete_words zarvo-sysop '')" = "$commands" ] ||
    fail "commands: offered $(complete_words zarvo-sysop '' | tr '\n' ' ')but --help lists $(tr '\n' ' ' <<<"$commands")"
[ "$(complete_words zarvo-sysop -)" = "$(help_options)" ] ||
    fail "top-level options: $(complete_words zarvo-sysop - | tr '\n' ' ') vs $(help_options | tr '\n' ' ')"
for command in $commands; do
    offered=$(complete_words zarvo-sysop "$command" -)
    listed=$(help_options "$command")
    [ "$offered" = "$listed" ] ||
        fail "$command: offered $(tr '\n' ' ' <<<"$offered")but --help lists $(tr '\n' ' ' <<<"$listed")"
done
# Files after a command and after --register; nothing after --user.
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
touch "$dir/ZARVO.ANS" "$dir/zarvo.dat"
cd "$dir"
[ "$(complete_words zarvo-sysop answers --register z)" = zarvo.dat ] || fail "--register file"
[ "$(complete_words zarvo-sysop answers Z)" = ZARVO.ANS ] || fail "answer file"
[ -z "$(complete_words zarvo-sysop register --user z)" ] || fail "--user offers files"
[ "$(complete_words zarvo-sysop report --html z)" = zarvo.dat ] || fail "report --html file"
[ "$(complete_words zarvo-sysop check --graphics-flag T)" = TRUE ] || fail "--graphics-flag words"
[ -z "$(complete_words zarvo-sysop mail z)" ] || fail "mail's address offers files"
exit $status
