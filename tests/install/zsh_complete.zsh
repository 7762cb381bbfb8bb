#!/usr/bin/env zsh
# zsh_complete.zsh DIR WORDS...: what zsh offers when Tab is pressed after WORDS, with the completion
# functions in DIR, one offer per line. An interactive zsh on a pseudo-terminal, with compadd
# wrapped to print what it adds.
zmodload zsh/zpty
zpty shell zsh -f -i
local out
# Each step once the shell has taken the last: zsh drops what is typed ahead of its prompt.
settle() {
  local chunk
  sleep 0.3
  while zpty -r -t shell chunk; do out+=$chunk; done
}
zpty -w shell "fpath=(${(q)1} \$fpath); autoload -Uz compinit; compinit -u -D; PROMPT='> '"
zpty -w shell 'compadd() { local -a hits; builtin compadd -A hits "$@"; local h; for h in $hits; do print -r -- "<off""er>$h</off""er>"; done; builtin compadd "$@"; }'
zpty -w shell "bindkey '^I' complete-word; zstyle ':completion:*' menu no"
shift
settle
zpty -n -w shell "${(j: :)@}"$'\t'
settle
zpty -n -w shell $'\C-u'
settle
zpty -d shell
print -rl -- ${(u)${(M)${(s:</offer>:)out}:#*<offer>*}##*<offer>}
