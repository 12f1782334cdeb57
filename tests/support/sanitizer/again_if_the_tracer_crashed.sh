#!/bin/sh
# Runs a test program of the sanitizer build (ctest starts each one through this), and runs it
# again, at most twice more, when LeakSanitizer's own stop-the-world tracer crashed at exit
# after every test had passed.
#
# That crash ("Tracer caught signal 11", then "LeakSanitizer has encountered a fatal error")
# is the sanitizer's, not the program's: it comes now and then on a loaded machine while the
# tracer walks the threads of a process whose tests are done, and it says nothing about leaks.
# A leak report, a failed test or any other crash is passed on as it came.
out="$(mktemp)" err="$(mktemp)"
trap 'rm -f "$out" "$err"' EXIT
tries=0
while :; do
  rc=0
  "$@" >"$out" 2>"$err" || rc=$?
  cat "$out"
  cat "$err" >&2
  if [ "$rc" -ne 0 ] && [ "$tries" -lt 2 ] &&
     grep -q "^Tracer caught signal" "$out" "$err" &&
     grep -q "LeakSanitizer has encountered a fatal error" "$out" "$err" &&
     ! grep -q "^\[  FAILED  \]" "$out" &&
     ! grep -q "ERROR: LeakSanitizer: detected memory leaks" "$out" "$err"; then
    tries=$((tries + 1))
    echo "LeakSanitizer's tracer crashed at exit after the tests passed: running the program again" >&2
    continue
  fi
  exit "$rc"
done
