#!/bin/bash
# Whole-process peak memory of the real game binary, started as a new player starts it (an
# empty profile folder), on the screens a player meets: the first frame, frame 30, the pause
# menu open, each of the three lessons and a 20 000-frame play. The peak is what the kernel
# reports for the process over its life (GNU time's %M, ru_maxrss), start-up included.
#
#   bench/peak_rss.sh [-n RUNS] [-s "540x960 1080x1920"] [-c "first frame30 ..."] BIN [BIN2]
#
# With two binaries (say main's build and this one), their runs alternate, so both are measured
# over the same period of a shared machine. Each line prints the median of the runs in MB
# (1000 kB) with the min-max, and how many runs saw the game switch itself to low quality
# (its automatic frame-rate test; that changes what the screens draw).
#
# The sound device is SDL's dummy driver: it opens and mixes as a sound card does, so the
# decoded sounds are held as on a player's machine (with no device the game plays silently and
# holds none). Lessons 2 and 3 and the play use --debug keys (t: tutorial done, x: experience,
# z: damage, i: the rainbow lesson) to reach their screens in a few thousand frames.
set -u
runs=5
sizes="540x960 1080x1920"
cases="first frame30 pause lesson_jump lesson_second_wind lesson_rainbow play"
while getopts "n:s:c:" o; do
  case $o in
    n) runs=$OPTARG ;;
    s) sizes=$OPTARG ;;
    c) cases=$OPTARG ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
[ $# -ge 1 ] || { echo "usage: $0 [-n RUNS] [-s SIZES] [-c CASES] BIN [BIN2]" >&2; exit 2; }
bins=("$@")
for b in "${bins[@]}"; do [ -x "$b" ] || { echo "not a program: $b" >&2; exit 2; }; done
command -v /usr/bin/time > /dev/null || { echo "needs GNU time (/usr/bin/time)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

keys() {  # FRAME KEY: one press
  echo "$1 key $2 down"
  echo "$1 key $2 up"
}
tap() {  # FRAME X Y
  echo "$1 down 0 $2 $3"
  echo "$(($1 + 1)) up 0 $2 $3"
}
# Tutorial marked done, Play once the title has settled (the run starts).
run_start() {
  keys 600 t
  tap 660 540 960
}
# A run in which the player earns COUNT x 5 experience, then takes damage until it ends.
run_to_post_game() {
  run_start
  for ((i = 0; i < $1; i++)); do keys $((800 + 2 * i)) x; done
  for ((i = 0; i < 10; i++)); do keys $((810 + 2 * $1 + 4 * i)) z; done
}
{ run_start; keys 900 backspace; } > "$work/pause.txt"
tap 660 540 960 > "$work/lesson_jump.txt"
run_to_post_game 250 > "$work/lesson_second_wind.txt"
{ run_to_post_game 100; keys 2500 i; } > "$work/lesson_rainbow.txt"
# Jumps every 24 frames on alternating halves, and every 240 frames a tap where Play, the
# analytics question's yes and the post-game replay button stand, so runs follow runs.
{
  run_start
  side=0
  for ((f = 700; f + 8 < 20000; f += 24)); do
    x=$((side ? 780 : 300))
    side=$((1 - side))
    echo "$f down 0 $x 1600"
    echo "$((f + 6)) up 0 $x 1600"
    case $((f % 240)) in
      52) tap $((f + 10)) 540 960 ;;
      124) tap $((f + 10)) 540 1130 ;;
      196) tap $((f + 10)) 540 1275 ;;
    esac
  done
} > "$work/play.txt"

# CASE -> frames, options
frames_of() {
  case $1 in
    first) echo 1 ;; frame30) echo 30 ;; pause) echo 1000 ;; lesson_jump) echo 2400 ;;
    lesson_second_wind) echo 3400 ;; lesson_rainbow) echo 2800 ;; play) echo 20000 ;;
    *) echo "unknown case $1" >&2; exit 2 ;;
  esac
}
options_of() {
  case $1 in
    first | frame30) ;;
    lesson_jump) echo "--input $work/lesson_jump.txt" ;;
    *) echo "--debug --input $work/$1.txt" ;;
  esac
}

one() {  # BIN SIZE CASE -> "KB LOWQ"
  local dir="$work/profile" out="$work/out"
  rm -rf "$dir"
  # shellcheck disable=SC2046
  SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy /usr/bin/time -o "$work/kb" -f %M \
    "$1" --window "$2" --unthrottled --frames "$(frames_of "$3")" --data-dir "$dir" \
    $(options_of "$3") > "$out" 2>&1
  echo "$(cat "$work/kb") $(grep -c "Performance mode" "$out")"
}

summary() {  # KB... -> "median (min-max)" in MB
  printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END {
    m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%6.1f MB (%.1f-%.1f)", m / 1000, v[1] / 1000, v[NR] / 1000 }'
}

echo "runs: $runs; binaries: ${bins[*]}"
for size in $sizes; do
  for c in $cases; do
    declare -A kb=() low=()
    for ((r = 0; r < runs; r++)); do
      for i in "${!bins[@]}"; do
        read -r k l <<< "$(one "${bins[$i]}" "$size" "$c")"
        kb[$i]="${kb[$i]:-} $k"
        low[$i]=$((${low[$i]:-0} + (l > 0)))
      done
    done
    line=$(printf '%-10s %-19s' "$size" "$c")
    for i in "${!bins[@]}"; do
      # shellcheck disable=SC2086
      line+="  $(summary ${kb[$i]}) low-q ${low[$i]}/$runs"
    done
    echo "$line"
    unset kb low
  done
done
