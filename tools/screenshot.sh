#!/bin/sh
# Starts the player under a virtual X server and saves a picture of its main
# window:
#
#   tools/screenshot.sh [OUTPUT.png] [--graph] [--watches KIND[,KIND...]] [PLAYER ARGUMENTS...]
#
# --graph draws a sample graph into the window's graph (through the graph
# component's entry points) before the picture is taken. --watches opens the
# watch windows of those kinds (Variables, Tables, Commands, "String
# variables", Arrays, ...) when the application's start command ends, before
# its project is cleared; the picture then shows the whole screen. With
# KIVREL_AUTO_DIALOGS=0 a window that the start opens (an error window) is
# kept open and pictured instead.
# The player is taken from build/bin (KIVREL_BIN overrides the folder).
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
bin=${KIVREL_BIN:-$here/build/bin}
out=${1:-$here/build/kivrel-main-window.png}
[ $# -gt 0 ] && shift
if [ "${1:-}" = "--graph" ]; then
    KIVREL_SCREENSHOT_GRAPH=1
    export KIVREL_SCREENSHOT_GRAPH
    shift
fi
watches=
if [ "${1:-}" = "--watches" ] && [ $# -ge 2 ]; then
    watches=$2
    shift 2
fi
case $out in /*) ;; *) out=$(pwd)/$out ;; esac
rm -f "$out"
if [ -n "$watches" ]; then
    KIVREL_SCREENSHOT_WATCHES=$watches
    export KIVREL_SCREENSHOT_WATCHES
fi
KIVREL_SCREENSHOT=$out KIVREL_AUTO_DIALOGS=${KIVREL_AUTO_DIALOGS:-1} \
    xvfb-run -a -s "-screen 0 1024x768x24" "$bin/Kivrel" "$@"
if [ ! -s "$out" ]; then
    echo "screenshot.sh: no picture was saved" >&2
    exit 1
fi
echo "$out"
