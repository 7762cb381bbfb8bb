#!/usr/bin/env zsh
# zsh_complete.zsh DIR WORDS...: what zsh offers when Tab is pressed after WORDS, with the completion
# functions in DIR, one offer per line. An interactive zsh on a pseudo-terminal, with compadd
# wrapped to print what it adds.
zmodload zsh/zpty
zpty shell zsh -f -i
local out chunk
# Every wait is for text the shell prints, never for a time: zsh drops what is typed ahead of its
# prompt, and a loaded machine may take seconds over compinit. The markers are split in what is
# typed so that the terminal's echo of a command never matches them.
zpty -w shell "fpath=(${(q)1} \$fpath); autoload -Uz compinit; compinit -u -D"
zpty -w shell 'compadd() { local -a hits; builtin compadd -A hits "$@"; local h; for h in $hits; do print -r -- "<off""er>$h</off""er>"; done; builtin compadd "$@"; }'
zpty -w shell "bindkey '^I' complete-word; zstyle ':completion:*' menu no"
# A key that prints a marker once zle has dealt with every key before it.
zpty -w shell 'mark-done() { print -rn -- "<do""ne>"; }; zle -N mark-done; bindkey "^X" mark-done'
zpty -w shell "PROMPT='<rea''dy> '; print -r -- '<set''up>'"
zpty -r shell chunk '*<setup>*<ready> *' || exit 1
shift
zpty -n -w shell "${(j: :)@}"$'\t\C-x'
zpty -r shell out '*<done>*' || exit 1
zpty -d shell
print -rl -- ${(u)${(M)${(s:</offer>:)out}:#*<offer>*}##*<offer>}
