#!/bin/bash
# krn's bash completion, loaded into bash as bash-completion loads it:
# it completes a subcommand, an option of the subcommand, the choices of an
# option's value (also joined by "="), a category and the category's
# fields, and offers nothing twice that may be given once. Where zsh and fish are installed, their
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
# A value joined by "=", as typed and as bash splits it off at "=".
expect "--format=csv " krn export --format=c
expect "csv " krn export --format = c
expect "csv jsonl markdown pack " krn export --format =
expect "--fuzzy=strong " krn grep --fuzzy=
expect "--collection=EIGA-notes " krn list --collection=EI
# The fields of the category given, from the fields table: FIELD= for a
# condition, the indexed fields for index set, any case of the category.
expect "題名= " krn search EIGA 題
expect "title= " krn -qC EIGA-notes search eiga ti
expect "監督 " krn index set EIGA 監
expect "ｽﾀｯﾌ " krn index EIGA-notes set EIGA ｽ
# What is given once is not offered again: the literal word, the category.
expect "BOOK COOK EIGA EIGA-notes MUS_ TAMB ZATU " krn index set ""
expect "EIGA-notes " krn list EIGA E

if command -v zsh >/dev/null; then
  "$krn" --generate zsh >_krn
  zsh -n _krn || fail "zsh: the script does not parse"
  # zsh's completion builtins stood in for: compadd prints the words that
  # match what is typed, compset moves a joined option into the prefix.
  cat >zsh-complete <<'ZSH'
compadd() {
  local suffix=
  while [[ $# -gt 0 && $1 != -- ]]; do
    [[ $1 == -S ]] && { suffix=$2; shift; }
    shift
  done
  shift
  local w
  for w in "$@"; do [[ $w == ${PREFIX}* ]] && print -r -- "$IPREFIX$w$suffix"; done
}
compset() { [[ $1 == -P ]] && IPREFIX=${PREFIX%%=*}= && PREFIX=${PREFIX#*=}; }
_files() { print -r -- "<folders>"; }
_describe() { print -r -- "<commands>"; }
_message() { :; }
source ./_krn >/dev/null 2>&1 </dev/null
words=("$@"); CURRENT=$#; PREFIX=${words[CURRENT]}; IPREFIX=
_krn | sort | tr '\n' ' '
ZSH
  zsh_expect() {
    local want=$1; shift
    local got
    got=$(zsh zsh-complete "$@")
    [ "$got" = "$want" ] || fail "zsh: krn ${*:2}: offered \"$got\", not \"$want\""
  }
  zsh_expect "--format=csv " krn export --format=c
  zsh_expect "--fuzzy=strong " krn grep --fuzzy=
  zsh_expect "題名= " krn search EIGA 題
  zsh_expect "監督 " krn index set eiga 監
  zsh_expect "<folders> BOOK COOK EIGA MUS_ TAMB ZATU " krn index set ""
  zsh_expect "<folders> " krn list EIGA E
fi
if command -v fish >/dev/null; then
  "$krn" --generate fish >krn.fish
  fish -n krn.fish || fail "fish: the script does not parse"
  offered=$(fish -c "source krn.fish; complete -C 'krn gr'; complete -C 'krn list --ol'; complete -C 'krn list EI'" |
    cut -f1 | tr '\n' ' ')
  [ "$offered" = "grep --oldest EIGA EIGA-notes/ " ] || fail "fish offered \"$offered\""
  offered=$(fish -c "source krn.fish; complete -C 'krn export --format=p'; complete -C 'krn search EIGA 題';
    complete -C 'krn index set EIGA 監'; complete -C 'krn index set E'" | cut -f1 | tr '\n' ' ')
  [ "$offered" = "--format=pack 題名= 監督 EIGA EIGA-notes/ " ] || fail "fish offered \"$offered\""
fi
echo "completion test: ok"
