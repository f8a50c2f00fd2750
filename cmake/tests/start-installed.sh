#!/usr/bin/env bash
# Starts each program installed under PREFIX as a user would: on an Xvfb of its own, from a
# clean environment whose PATH holds only PREFIX/bin and the system folders, with home and XDG
# folders in SCRATCH, and, with --hide, BUILD_DIR hidden under an empty folder first (run it in a
# mount namespace of its own), so that nothing can come from the build tree. Prints one line per
# check; the exit status is the number of failed checks.
#   start-installed.sh [--hide] PREFIX SCRATCH BUILD_DIR
set -uo pipefail

hide=no
if [ "${1:-}" = --hide ]; then hide=yes; shift; fi
prefix=$1 scratch=$2 build=$3
here=$(cd "$(dirname "$0")" && pwd)
deadline_seconds=60
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

started=()
stop_all() {
  local pid
  for pid in "${started[@]}"; do kill -KILL "$pid" 2>/dev/null; done
  wait 2>/dev/null
}
trap stop_all EXIT

# wait_for COMMAND...: polls until COMMAND succeeds; false when the deadline passes first.
wait_for() {
  local deadline=$((SECONDS + deadline_seconds))
  until "$@"; do
    [ "$SECONDS" -ge "$deadline" ] && return 1
    sleep 0.2
  done
}

# Whether process PID has ended (a child that ended stays a zombie until waited for).
has_ended() {
  local state
  state=$(ps -o stat= -p "$1" 2>/dev/null) || return 0
  [[ "$state" == Z* ]]
}

# stop PID: TERM, then the process's exit status once it ended (KILL when it does not). Its id
# leaves the list at once: once waited for, the number may be another process's.
stop() {
  local status pid kept=()
  kill -TERM "$1" 2>/dev/null
  wait_for has_ended "$1" || kill -KILL "$1" 2>/dev/null
  wait "$1"
  status=$?
  for pid in "${started[@]}"; do [ "$pid" = "$1" ] || kept+=("$pid"); done
  started=("${kept[@]}")
  return "$status"
}

# Nothing may run from inside the build tree, the folder CTest starts tests in included.
cd "$scratch" || exit 1
if [ "$hide" = yes ]; then
  mount -t tmpfs -o size=16k,mode=0555 suite-build-hidden "$build" || fail "the build tree cannot be hidden"
  if [ -z "$(ls -A "$build")" ]; then pass "the build tree $build is hidden"; else fail "the build tree is still visible"; fi
else
  echo "note: started without --hide: $build is not hidden by this script"
fi

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$scratch/display" 2>"$scratch/xvfb.log" &
started+=($!)
wait_for test -s "$scratch/display" || { fail "Xvfb did not start: $(cat "$scratch/xvfb.log")"; exit "$failures"; }
export DISPLAY=":$(head -n 1 "$scratch/display")"

mkdir -p "$scratch"/{home,config,data,cache,state,runtime,decoy}
chmod 700 "$scratch/runtime"
user_environment=(env -i "HOME=$scratch/home" "XDG_CONFIG_HOME=$scratch/config" "XDG_DATA_HOME=$scratch/data"
  "XDG_CACHE_HOME=$scratch/cache" "XDG_STATE_HOME=$scratch/state" "XDG_RUNTIME_DIR=$scratch/runtime"
  "DISPLAY=$DISPLAY")
system_path=/usr/local/bin:/usr/bin:/bin

# The id of a visible window whose title is exactly TITLE (compared whole, in UTF-8).
window_named() {
  local id
  for id in $(xdotool search --onlyvisible --name . 2>/dev/null); do
    if [ "$(xdotool getwindowname "$id" 2>/dev/null)" = "$1" ]; then
      echo "$id"
      return 0
    fi
  done
  return 1
}

window=
found_window() { window=$(window_named "$1"); }

# The window's icon sizes as the desktop reads them from it.
check_window_icon() {
  local sizes
  sizes=$(xprop -len 100000000 -id "$2" _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)' | sort | tr '\n' ' ')
  if [ "$sizes" = "Icon (128 x 128) Icon (256 x 256) Icon (48 x 48) " ]; then
    pass "$1's window shows the program icon at 48, 128 and 256"
  else
    fail "$1's window icon has the sizes [$sizes]"
  fi
}

# Teleskiff: the host list, with the preference defaults read from share/teleskiff.
"${user_environment[@]}" "PATH=$prefix/bin:$system_path" LANG=C.UTF-8 teleskiff >"$scratch/teleskiff.log" 2>&1 &
teleskiff=$!
started+=("$teleskiff")
if wait_for found_window Teleskiff; then
  pass "Teleskiff shows its host list"
  check_window_icon Teleskiff "$window"
else
  fail "Teleskiff showed no host list: $(cat "$scratch/teleskiff.log")"
fi
if grep -q "preference defaults cannot be read" "$scratch/teleskiff.log"; then
  fail "Teleskiff did not find its preference defaults in $prefix/share/teleskiff"
else
  pass "Teleskiff read its preference defaults"
fi
stop "$teleskiff"

# Cinebrook: the main window, and a store saved when it quits.
"${user_environment[@]}" "PATH=$prefix/bin:$system_path" LANG=C.UTF-8 cinebrook >"$scratch/cinebrook.log" 2>&1 &
cinebrook=$!
started+=("$cinebrook")
if wait_for found_window Cinebrook; then
  pass "Cinebrook shows its main window"
  check_window_icon Cinebrook "$window"
else
  fail "Cinebrook showed no main window: $(cat "$scratch/cinebrook.log")"
fi
stop "$cinebrook"
status=$?
if [ "$status" = 0 ] && [ -s "$scratch/data/Cinebrook/Cinebrook.xml" ]; then
  pass "Cinebrook quit on TERM and saved its store"
else
  fail "Cinebrook ended with status $status, store: $(ls -l "$scratch/data/Cinebrook" 2>&1); $(cat "$scratch/cinebrook.log")"
fi

# Prefloom, in German, with another `defaults` earlier on PATH that it must not run.
printf '#!/bin/sh\necho "$0 $*" >>"%s"\nexit 1\n' "$scratch/decoy-defaults-ran" >"$scratch/decoy/defaults"
chmod +x "$scratch/decoy/defaults"
"${user_environment[@]}" "PATH=$scratch/decoy:$prefix/bin:$system_path" LANG=de_DE.UTF-8 prefloom \
  >"$scratch/prefloom.log" 2>&1 &
prefloom=$!
started+=("$prefloom")
main_window= about_box=
if wait_for found_window Prefloom; then
  main_window=$window
  pass "Prefloom shows its window"
  check_window_icon Prefloom "$main_window"
else
  fail "Prefloom showed no window: $(cat "$scratch/prefloom.log")"
fi
if wait_for found_window "Über"; then
  about_box=$window
  pass "Prefloom's About box is titled in German from share/prefloom/translations"
else
  fail "no About box titled \"Über\": $(cat "$scratch/prefloom.log")"
fi
# The About box's picture (92x110 at 49,125) is many colours; without it the box is plain white there.
picture_colours=0
about_picture_shown() {
  xwd -id "$about_box" -silent >"$scratch/about.xwd" 2>/dev/null || return 1
  picture_colours=$(python3 "$here/picture-facts.py" xwd-colours "$scratch/about.xwd" 49 125 92 110)
  [ "$picture_colours" -gt 16 ]
}
if [ -n "$about_box" ] && wait_for about_picture_shown; then
  pass "the About box shows its picture from share/prefloom ($picture_colours colours)"
else
  fail "the About box shows no picture ($picture_colours colours where it stands)"
fi
# A click on the first switch (left of the About box, which covers the middle of the window)
# writes the browser's preference through the installed `defaults`.
safari_preferences="$scratch/config/preferences/com.apple.Safari.plist"
switch_written() { grep -q DebugSafari4TabBarIsOnTop "$safari_preferences" 2>/dev/null; }
if [ -n "$main_window" ]; then
  xdotool mousemove --window "$main_window" 30 43 click 1
  if wait_for switch_written; then
    pass "a switch's click wrote the preference through $prefix/bin/defaults"
  else
    fail "the click wrote nothing to $safari_preferences: $(cat "$scratch/prefloom.log")"
  fi
fi
if [ -e "$scratch/decoy-defaults-ran" ]; then
  fail "Prefloom ran the defaults found on PATH: $(cat "$scratch/decoy-defaults-ran")"
else
  pass "Prefloom never ran the defaults found on PATH"
fi
stop "$prefloom"

exit "$failures"
