#!/usr/bin/env bash
# with_x_server.sh CMD [ARGS...]: runs CMD with DISPLAY on an X server of its own (Xvfb, 1280 x
# 1024), and gives CMD's exit status. The server takes the first free display itself
# (-displayfd) and says which once it is ready, so that test runs side by side never race for one
# display number, as xvfb-run -a can.
set -uo pipefail
said=$(mktemp -u)
mkfifo "$said"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$said" 2>/dev/null &
xvfb=$!
# Xvfb writes its display once it is ready: the read waits for that (a minute at most), and ends
# at once with nothing when the server dies first.
display=""
read -r -t 60 display <"$said" || display=""
rm -f "$said"
if [[ -z $display ]]; then
  echo "with_x_server.sh: Xvfb did not start" >&2
  kill "$xvfb" 2>/dev/null
  exit 1
fi
DISPLAY=":$display" "$@"
status=$?
kill "$xvfb" 2>/dev/null
wait "$xvfb" 2>/dev/null
exit "$status"
