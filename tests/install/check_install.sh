#!/usr/bin/env bash
# check_install.sh BUILD_DIR: installs the build into a temporary DESTDIR with the prefix /usr and
# checks the installed tree: the desktop entry and the metainfo validate and name what was
# installed, the udev rules are well-formed rules for the uDMX and FTDI adapters, dmxcheck's bash and
# zsh completions offer what it takes, and the installed program runs under Xvfb and shows its
# window icon, which comes from the installed data folder.
set -euo pipefail
build=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
DESTDIR=$root cmake --install "$build" --prefix /usr >/dev/null
prefix=$root/usr
fail() {
  echo "FAIL: $*"
  exit 1
}

echo "-- desktop entry and metainfo"
desktop=$prefix/share/applications/example.dmx_tester.ZelqoDMXTester.desktop
[[ -f $desktop ]] || fail "no desktop entry"
desktop-file-validate "$desktop"
appstreamcli validate --no-net "$prefix/share/metainfo/example.dmx_tester.ZelqoDMXTester.metainfo.xml"
program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
[[ -x $prefix/bin/$program ]] || fail "Exec=$program names no installed program"
icon=$(sed -n 's/^Icon=//p' "$desktop")
for size in 16x16 32x32 48x48 64x64 128x128 256x256; do
  [[ -f $prefix/share/icons/hicolor/$size/apps/$icon.png ]] || fail "no $size icon named $icon"
done
[[ -f $prefix/share/icons/hicolor/scalable/apps/$icon.svg ]] || fail "no scalable icon named $icon"

echo "-- udev rules"
rules=$prefix/lib/udev/rules.d/70-zelqo-dmx-tester.rules
[[ -f $rules ]] || fail "no udev rules"
token='^[A-Z_]+(\{[A-Za-z_]+\})?(==|!=|=|\+=|-=|:=)"[^"]*"$'
count=0
while IFS= read -r line; do
  [[ -z ${line//[[:space:]]/} || $line =~ ^[[:space:]]*# ]] && continue
  IFS=',' read -ra keys <<<"$line"
  for key in "${keys[@]}"; do
    key=$(sed 's/^[[:space:]]*//; s/[[:space:]]*$//' <<<"$key")
    [[ $key =~ $token ]] || fail "malformed key in rule: '$key' ($line)"
  done
  count=$((count + 1))
done <"$rules"
[[ $count -eq 2 ]] || fail "expected 2 rules, found $count"
grep -q '^SUBSYSTEM=="usb", ATTR{idVendor}=="16c0", ATTR{idProduct}=="05dc", TAG+="uaccess", GROUP="plugdev"' "$rules" ||
  fail "no uaccess rule for the uDMX"
grep -q '^SUBSYSTEM=="tty", ATTRS{idVendor}=="0403", ATTRS{idProduct}=="6001", TAG+="uaccess", GROUP="dialout"' "$rules" ||
  fail "no uaccess rule for FTDI adapters"

echo "-- the command-line companion"
"$prefix/bin/dmxcheck" --help | grep -q "^Usage: dmxcheck" || fail "the installed dmxcheck does not run"
[[ -f $prefix/share/man/man1/dmxcheck.1.gz && -f $prefix/share/man/man1/tester_dmx.1.gz ]] || fail "manual pages missing"

echo "-- bash completion"
completion=$prefix/share/bash-completion/completions/dmxcheck
[[ -f $completion ]] || fail "no bash completion for dmxcheck"
# Completes the words given, the last one being typed; prints the offers, one per line.
complete_words() {
  bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _dmxcheck; printf "%s\n" "${COMPREPLY[@]}"' \
    _ "$completion" "$prefix/bin/dmxcheck" "$@"
}
[[ $(complete_words sw) == "sweep" ]] || fail "the command sweep is not completed"
[[ $(complete_words help s) == $'set\nsweep\nsources\nsnapshot\nsurvey' ]] || fail "help does not offer the commands"
[[ $(complete_words set --mo) == "--mode" ]] || fail "set's --mode is not completed"
[[ $(complete_words sweep --mode "") == $'open-dmx\nenttec-pro\ngeneric' ]] || fail "the --mode names are not offered"
[[ $(complete_words nodes --) == $'--via\n--wait\n--json\n--help\n--version' ]] || fail "nodes offers options of other commands"
# Every option that a completion (the function named) offers for a command is one that the
# installed dmxcheck's help of that command names.
offers_what_help_names() {
  local command option
  for command in set sweep monitor universes; do
    for option in $("$1" "$command" --); do
      "$prefix/bin/dmxcheck" help "$command" | grep -q -- "^  $option\b" ||
        fail "$1 offers $option for $command, which dmxcheck help $command does not name"
    done
  done
}
offers_what_help_names complete_words

echo "-- zsh completion"
zsh_functions=$prefix/share/zsh/vendor-completions
[[ -f $zsh_functions/_dmxcheck ]] || fail "no zsh completion for dmxcheck where Debian's zsh looks"
# What zsh offers on Tab after the words given; the device labels come from a dmxcheck that lists two.
fake=$root/fake-bin
mkdir -p "$fake"
printf '#!/bin/sh\nprintf "[COM3] Enttec Pro\\tCOM3\\tEnttec DMX USB Pro\\tenttec-pro\\nAnyma uDMX\\t-\\tAnyma uDMX\\t-\\n"\n' >"$fake/dmxcheck"
chmod +x "$fake/dmxcheck"
zsh_offers() { PATH=$fake:$PATH zsh "$(dirname "$0")/zsh_complete.zsh" "$zsh_functions" dmxcheck "$@"; }
[[ $(zsh_offers sw) == "sweep" ]] || fail "zsh: the command sweep is not completed"
[[ $(zsh_offers help s) == $'set\nsweep\nsources\nsnapshot\nsurvey' ]] || fail "zsh: help does not offer the commands"
[[ $(zsh_offers sweep --mode "") == $'open-dmx\nenttec-pro\ngeneric' ]] || fail "zsh: the --mode names are not offered"
[[ $(zsh_offers set --device "") == $'\\[COM3\\]\\ Enttec\\ Pro\nAnyma\\ uDMX' ]] || fail "zsh: the device labels are not offered"
[[ $(zsh_offers nodes -- | sort) == $'--help\n--json\n--version\n--via\n--wait' ]] || fail "zsh: nodes offers options of other commands"
offers_what_help_names zsh_offers

echo "-- the installed program and its icon"
# Prints the icon sizes that the program's window offers the window manager once it offers one, or
# "no window" / "no icon" when none comes within a minute (a program that is merely slow passes).
# Nothing is polled: the X server tells of the window mapped, then of its icon set. A program that
# ends first is not waited for; one that could not reach the X server at all (a loaded machine's
# server now and then refuses a client) is started once more.
window_icon() {
  "$(dirname "$0")/../support/with_x_server.sh" bash -c '
    set -u
    for attempt in 1 2; do
      events=$(mktemp -u)
      mkfifo "$events"
      # Every window mapped on the screen, and a property of the root window set. xev listens once
      # it tells of the one set here, which is set again each 0.2 s it has not (xev may not listen
      # yet), for a minute at most.
      xev -root -event substructure -event property >"$events" &
      xev_pid=$!
      exec 4<"$events"
      rm -f "$events"
      listening=""
      for _ in $(seq 300); do
        xprop -root -f _TESTER_LISTENING 8s -set _TESTER_LISTENING yes
        while read -r -t 0.2 line <&4; do
          [[ $line == PropertyNotify* ]] && listening=yes && break
        done
        [[ -n $listening ]] && break
      done
      # The program, and a line when it ends, into the same stream.
      { QT_QPA_PLATFORM=xcb "$1" 2>"$2" >/dev/null & echo "program $!"; wait $!; echo "program ended"; } >/dev/fd/4 &
      answer="no window"
      pid="" mapped=""
      while read -r -t 60 line <&4; do
        case $line in
        "program ended") break ;;
        "program "*) pid=${line#program } ;;
        MapNotify*) mapped=yes ;;
        *"window 0x"*)
          [[ -n $mapped ]] || continue
          mapped=""
          window=$(grep -o "window 0x[0-9a-f]*" <<<"$line" | tail -n 1)
          window=${window#window }
          xprop -id "$window" WM_NAME 2>/dev/null | grep -q "\"ZELQO DMX Tester 1.0\"" || continue
          # Its icon, once set (at once when it is set already); the spy ends with the window.
          answer="no icon"
          grep -q -m 1 "Icon (" < <(timeout 60 xprop -id "$window" -spy _NET_WM_ICON 2>/dev/null) &&
            answer=$(xprop -id "$window" _NET_WM_ICON | grep -o "Icon ([0-9]* x [0-9]*)" | tr "\n" " ")
          break
          ;;
        esac
      done
      [[ -n $pid ]] && kill "$pid" 2>/dev/null
      kill "$xev_pid" 2>/dev/null
      wait 2>/dev/null
      exec 4<&-
      [[ $answer == "no window" ]] && grep -q "no Qt platform plugin could be initialized" "$2" || break
    done
    echo "$answer"' _ "$prefix/bin/tester_dmx" "$root/program-stderr.txt"
}
# What the program said on stderr, where no window came: why it did not show one.
said_on_stderr() { sed 's/^/  stderr: /' "$root/program-stderr.txt" >&2; }
shown=$(window_icon)
echo "window icon: $shown"
[[ $shown == *"Icon (64 x 64)"* ]] || { said_on_stderr; fail "the installed program shows no window icon ($shown)"; }
# Another icon, under the fallback name, in the installed data folder: the window shows that one.
rm "$prefix/share/zelqo-dmx-tester/icono.ico"
cp "$(dirname "$0")/fallback_8x8.ico" "$prefix/share/zelqo-dmx-tester/zelqo_logo.ico"
shown=$(window_icon)
echo "with another icon file installed: $shown"
[[ $shown == "Icon (8 x 8) " ]] || { said_on_stderr; fail "the icon did not come from the installed data folder ($shown)"; }
echo "install tree checked"
