#!/bin/bash
# krn's bash completion, loaded into bash as bash-completion loads it:
# it completes a subcommand, an option of the subcommand, the choices of an
# option's value and a category. Where zsh and fish are installed, their
# scripts must parse, and fish's completes too.
# Usage: completion_test.sh KRN
set -eu
krn=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir EIGA-notes
"$krn" --generate bash >krn.bash
fail() { echo "completion test: $*" >&2; exit 1; }

# The words offered for the command line "$@" (the last word is the one
# being completed).
complete_words() {
  bash -c 'source ./krn.bash; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _krn; printf "%s\n" "${COMPREPLY[@]}" | sort' _ "$@"
}
expect() {
  local want=$1; shift
  local got
  got=$(complete_words "$@" | tr '\n' ' ')
  [ "$got" = "$want" ] || fail "krn ${*:2}: offered \"$got\", not \"$want\""
}
expect "grep " krn gr
expect "export " krn -q ex
expect "--oldest " krn list --ol
expect "--fuzzy --fuzzy=strong " krn grep --fu
expect "BOOK COOK EIGA EIGA-notes MUS_ TAMB ZATU " krn grep --fuzzy ""  # --fuzzy takes its value joined only
expect "--collection --count " krn grep --c
expect "--collection " krn list --c
expect "csv " krn export --format c
expect "jsonl " krn list --format j
expect "EIGA EIGA-notes " krn list E
expect "MUS_ " krn -C EIGA-notes grep M
expect "refresh " krn index re
expect "EIGA-notes " krn -C EI
expect "bash " krn --generate b

if command -v zsh >/dev/null; then
  "$krn" --generate zsh >_krn
  zsh -n _krn || fail "zsh: the script does not parse"
fi
if command -v fish >/dev/null; then
  "$krn" --generate fish >krn.fish
  fish -n krn.fish || fail "fish: the script does not parse"
  offered=$(fish -c "source krn.fish; complete -C 'krn gr'; complete -C 'krn list --ol'; complete -C 'krn list EI'" |
    cut -f1 | tr '\n' ' ')
  [ "$offered" = "grep --oldest EIGA EIGA-notes/ " ] || fail "fish offered \"$offered\""
fi
echo "completion test: ok"
