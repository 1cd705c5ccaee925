#!/usr/bin/env bash
# Docks a ligand against a receptor (or matches two molecules) in one batch
# run of Vok, and optionally saves the best solutions as PDB files.
#
# Usage: vok_dock.sh REC LIG [COMPLEX] [-r12 R] [-keyword value ...]
#                    [-ntask n|-ncpu n] [-save N DIR] [-match KIND]
#
# The script hands vok a macro on its standard input, `vok -noexec -batch
# -e /dev/stdin`, which lists the macro and then runs it (no file is made,
# so none is left behind, whatever ends the script):
#   OPEN_RECEPTOR REC, OPEN_LIGAND LIG, OPEN_COMPLEX COMPLEX (the reference
#     against which every solution's RMS is measured);
#   with -r12 R: MOVING_THING 1, MOLECULE_SEPARATION R, COMMIT_EDITS, which
#     move the ligand to R Angstrom from the receptor (centre to centre) as
#     the docking's start separation, in place of the distance at which
#     opening placed the pair;
#   KEYWORD value ... for each -keyword value ..., in the order given (any
#     macro keyword, followed by as many values as it takes: none for
#     -no_logo, two for -harmonic_angle 1 30; e.g. -docking_main_search 25
#     -docking_correlation 1; `vok -keywords` lists them);
#   ACTIVATE_DOCKING, or with -match KIND: MATCHING_SEARCH_MODE KIND and
#     ACTIVATE_MATCHING;
#   with -save N DIR: SAVE_RANGE 1 N DIR dock pdb (DIR/dock0001.pdb ...).
# -ntask and -ncpu go to vok itself: the number of worker tasks (-ntask 0
# or more; -ncpu -1 for every processor). Without either (and without
# VOK_CPUS) the run uses every processor (-ncpu -1).
# -h or --help prints this text.
#
# Exit status: 0 when the run succeeded; 1 when vok failed (a file that
# cannot be read, a job that kept no solution, a save that wrote nothing);
# 2 for a bad command line, which is caught before anything runs (a keyword
# vok does not know, too few values for it, a value vok would refuse: vok
# judges every line of the macro, with `vok -check`, by the rules its runs
# go by); vok's own 128 + N when a signal N ended it (130 for ^C, 143 for a
# kill), so that a caller sees the interrupt rather than a failed run. A
# SIGTERM or SIGINT sent to the script goes on to vok, and the script waits
# for vok's end: ending the script ends its docking, tasks and all. (A ^C
# typed at the script's terminal reaches vok directly, and vok's own rule
# holds: ^C^C, or a single ^C when the output is redirected.) A SIGHUP goes
# on to vok as well, which ends on it (129) only when its output goes to a
# terminal: with the output in a file or a pipe (`vok_dock.sh ... > log &`)
# vok ignores it, so that a closed terminal does not end the docking, and
# the script waits on for its end; end such a run with SIGTERM. Any of the
# three that comes before the docking has started ends the script at once,
# with the same status as vok's.
#
# The program is $VOK_BIN when set, else build/vok of this checkout. It
# runs with VOK_ROOT set to this checkout unless VOK_ROOT is set already.
set -u

# Until the docking starts there is nothing to pass a signal on to: an
# ending signal ends the script there and then, with a signal's status.
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

here=$(cd "$(dirname "$0")/.." && pwd)
vok=${VOK_BIN:-$here/build/vok}
usage="Usage: vok_dock.sh REC LIG [COMPLEX] [-r12 R] [-keyword value ...] [-ntask n|-ncpu n] [-save N DIR] [-match KIND]"
max_line=131

# The comment block at the top of this file, without its marks.
help() {
  sed -n '2,/^[^#]/{/^#/s/^# \{0,1\}//p}' "$0"
}

bad() {
  echo "vok_dock.sh: $*" >&2
  exit 2
}

cannot_run() {
  echo "vok_dock.sh: cannot run $vok (build Vok first, or set VOK_BIN)" >&2
  exit 1
}

# A program older than this script, which does not answer what it is asked
# ($1) and says other things instead.
too_old() {
  echo "vok_dock.sh: $vok does not $1 (build Vok again)" >&2
  exit 1
}

# The macro keywords the program knows, asked of it once (vok -keywords: a
# line "KEYWORD KINDS" each) into `known`: the kinds of its values, one
# letter a value (i a whole number, d a number, s a word, r a text), so that
# each keyword takes as many words as the program will read.
declare -A known=()
read_keywords() {
  local list k kinds
  [ -x "$vok" ] || cannot_run
  list=$("$vok" -keywords < /dev/null) || cannot_run
  while read -r k kinds; do
    # A program too old to answer says other things.
    [[ $k =~ ^[A-Z0-9_]+$ && $kinds =~ ^[idsr]*$ ]] || too_old "list its macro keywords"
    # The first row of a keyword is the one the program runs.
    [ -n "${known[$k]+set}" ] || known[$k]=$kinds
  done <<< "$list"
  [ ${#known[@]} -gt 0 ] || cannot_run
}

is_int() { [[ $1 =~ ^-?[0-9]+$ ]]; }

# A whole number as vok reads one: optional sign, digits, and no more than
# a 32-bit int holds.
fits_int() {
  [[ $1 =~ ^([+-]?)0*([0-9]+)$ ]] || return 1
  local digits=${BASH_REMATCH[2]} limit=2147483647
  [ "${BASH_REMATCH[1]}" != - ] || limit=2147483648
  [ ${#digits} -lt ${#limit} ] || { [ ${#digits} -eq ${#limit} ] && ! [[ $digits > $limit ]]; }
}

# A real number as vok reads one, in decimal.
is_real() { [[ $1 =~ ^[+-]?([0-9]+(\.[0-9]*)?|\.[0-9]+)([eE][+-]?[0-9]+)?$ ]]; }

# Value $2 of option $1 of kind $3 (a letter of the keyword table).
check_kind() {
  plain_word "$2" "value of $1"
  case $3 in
    i) fits_int "$2" || bad "$1: $2 is not a whole number" ;;
    d) is_real "$2" || bad "$1: $2 is not a number" ;;
  esac
}

# A word that goes into the macro: a space would split it and "#" would
# start a comment there.
plain_word() {
  case $1 in
    *[[:space:]]* | *'#'*) bad "$2 '$1' holds a space or '#', which a macro line cannot carry" ;;
  esac
}

files=()
settings=()
vok_opts=()
save_count=""
save_dir=""
match=""
r12=""

# Help wins wherever it stands, before any word is judged.
for word; do
  case $word in
    -h | --help)
      help
      exit 0
      ;;
  esac
done

while [ $# -gt 0 ]; do
  word=$1
  shift
  case $word in
    -*) ;;
    *)
      plain_word "$word" "path"
      [ ${#files[@]} -lt 3 ] || bad "too many files: $word (at most REC LIG COMPLEX)"
      files+=("$word")
      continue
      ;;
  esac
  case $word in
    -save)
      [ $# -ge 2 ] || bad "option -save needs a count and a directory"
      save_count=$1
      save_dir=$2
      shift 2
      { is_int "$save_count" && [ "$save_count" -ge 1 ] && [ "$save_count" -le 9999 ]; } ||
        bad "-save: $save_count is not a number of solutions (1-9999)"
      plain_word "$save_dir" "path"
      [ -d "$save_dir" ] || bad "-save: directory $save_dir does not exist"
      continue
      ;;
  esac
  case $word in
    -ntask | -ncpu | -match | -r12 | -docking_correlation) ;;
    *)
      key=${word#-}
      key=${key^^}
      [ ${#known[@]} -gt 0 ] || read_keywords
      [[ $key =~ ^[A-Z0-9_]+$ ]] && [ -n "${known[$key]+set}" ] ||
        bad "unknown option $word: Vok has no keyword $key"
      kinds=${known[$key]}
      count=${#kinds}
      [ $count -le 1 ] || [ $# -ge $count ] || bad "option $word needs $count values"
      line=$key
      for ((k = 0; k < count; k++)); do
        [ $# -ge 1 ] && [ -n "$1" ] || bad "option $word needs a value"
        check_kind "$word" "$1" "${kinds:k:1}"
        line+=" $1"
        shift
      done
      settings+=("$line")
      continue
      ;;
  esac
  [ $# -ge 1 ] && [ -n "$1" ] || bad "option $word needs a value"
  value=$1
  shift
  case $word in
    -ntask)
      fits_int "$value" && [[ $value != -* ]] || bad "-ntask: $value is not a number of tasks (0 or more)"
      vok_opts+=("$word" "$value")
      ;;
    -ncpu)
      fits_int "$value" || bad "-ncpu: $value is not a number of processors (-1: all)"
      vok_opts+=("$word" "$value")
      ;;
    -match)
      [[ $value =~ ^[0-4]$ ]] || bad "-match: $value is not a matching kind (0-4)"
      match=$value
      ;;
    -r12)
      [[ $value =~ ^[0-9]+(\.[0-9]+)?$ ]] || bad "-r12: $value is not a separation in Angstrom (0 or more)"
      r12=$value
      ;;
    -docking_correlation)
      [[ $value =~ ^[0-3]$ ]] || bad "-docking_correlation: $value is not a correlation type (0-3)"
      settings+=("DOCKING_CORRELATION $value")
      ;;
  esac
done

[ ${#files[@]} -ge 2 ] || bad "a receptor and a ligand are needed. $usage"

lines=("OPEN_RECEPTOR ${files[0]}" "OPEN_LIGAND ${files[1]}")
[ ${#files[@]} -lt 3 ] || lines+=("OPEN_COMPLEX ${files[2]}")
# Editing the ligand's place sets the start separation; the commit that
# ends the edit makes it the pair's. It follows the openings, each of which
# places the pair afresh.
[ -z "$r12" ] || lines+=("MOVING_THING 1" "MOLECULE_SEPARATION $r12" "COMMIT_EDITS")
lines+=(${settings[@]+"${settings[@]}"})
if [ -n "$match" ]; then
  lines+=("MATCHING_SEARCH_MODE $match" "ACTIVATE_MATCHING")
else
  lines+=("ACTIVATE_DOCKING")
fi
[ -z "$save_count" ] || lines+=("SAVE_RANGE 1 $save_count $save_dir dock pdb")

for line in "${lines[@]}"; do
  [ ${#line} -le $max_line ] || bad "macro line over $max_line characters: $line"
done

[ -x "$vok" ] || cannot_run

# Each line judged by vok itself, by the rules its interpreter runs it by,
# and none run: a value out of its keyword's range or a number vok cannot
# hold is refused here, in vok's words, and not after a docking run on the
# value as it was. It says nothing of a line it would run.
said=$("$vok" -check "${lines[@]}" < /dev/null 2>&1)
case $? in
  0) [ -z "$said" ] || too_old "judge macro lines" ;;
  1)
    printf '%s\n' "$said" >&2
    bad "vok refuses the macro line(s) above: nothing was run"
    ;;
  *) cannot_run ;;
esac

# Every processor unless the command line or VOK_CPUS says otherwise.
[ ${#vok_opts[@]} -gt 0 ] || [ -n "${VOK_CPUS:-}" ] || vok_opts=(-ncpu -1)
# The data tables and examples of this checkout, as the program would guess
# them, without its two warnings about guessing.
export VOK_ROOT=${VOK_ROOT:-$here}

# The run goes in the background of this shell, which waits for it: a shell
# runs its traps only between commands, so with vok in the foreground a
# SIGTERM to the script (a workflow manager ending its job, Python's
# terminate()) would wait for the whole docking, or end the script alone and
# leave vok docking. Each ending signal the script takes goes on to vok, and
# the script waits again until vok has ended and says how.
vok_pid=""
pending=""
waiting=""
forward() {
  waiting=1
  if [ -n "$vok_pid" ]; then send "$1"; else pending=$1; fi
}
# Sends signal $1 to vok. Between its fork and its exec, vok's process is
# still this shell, which ignores ^C there (a command started with &) or
# keeps a signal in a flag of its own that the exec drops: a signal sent
# then would be lost, and the docking would run to its end. So it goes once
# the process is no longer this shell (its name in /proc is another), or
# has ended; where /proc does not tell, at once.
send() {
  local self="" stat
  read -r self < /proc/$$/comm 2>/dev/null
  while read -r stat < "/proc/$vok_pid/stat" && [[ $stat == *"($self) "[!Z]* ]]; do :; done 2>/dev/null
  kill -"$1" "$vok_pid" 2>/dev/null
}
# True when the script's process group holds its terminal (it was started
# there in the foreground): a ^C typed there reaches vok, which shares the
# group, without the script's help. Passed on as well, one ^C would make a
# ^C^C, so the script then lets vok alone judge it; an interrupt sent to a
# script that does not hold its terminal goes on to vok. (A trap for it at a
# terminal would also meet a SIGTERM arriving at the same moment: bash then
# may run one of the two traps only.)
holds_terminal() {
  local stat
  read -r stat < /proc/$$/stat 2>/dev/null || return 1
  set -- ${stat##*) }
  [ "$3" = "$6" ]
}
trap 'forward TERM' TERM
trap 'forward HUP' HUP
if holds_terminal; then trap '' INT; else trap 'forward INT' INT; fi
# The macro is vok's standard input (the here-string ends its last line),
# read whole before its first line runs. A command started with & ignores
# ^C unless told otherwise; vok hears it as at a terminal.
printf -v macro '%s\n' "${lines[@]}"
(
  trap - INT QUIT
  exec "$vok" -noexec -batch ${vok_opts[@]+"${vok_opts[@]}"} -e /dev/stdin <<< "${macro%$'\n'}"
) &
vok_pid=$!
[ -z "$pending" ] || send "$pending"
status=""
while :; do
  waiting=""
  wait "$vok_pid" 2>/dev/null
  got=$?
  # A wait that a signal cut short is waited again. But the signal may come
  # just after a wait that had vok's status: its trap brings the loop back
  # here with vok gone, and bash answers that it has no such child (127, or
  # -1 in some versions). The status had stands (vok's own are 0, 1 and
  # 128 + N).
  if [ -n "$status" ] && { [ "$got" -eq 127 ] || [ "$got" -lt 0 ] || [ "$got" -gt 255 ]; }; then break; fi
  status=$got
  [ -n "$waiting" ] || break
done
[ $status -lt 128 ] || exit $status
[ $status -eq 0 ] || exit 1
exit 0
