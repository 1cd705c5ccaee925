#!/usr/bin/env bash
# Docks a ligand against a receptor (or matches two molecules) in one batch
# run of Vok, and optionally saves the best solutions as PDB files.
#
# Usage: vok_dock.sh REC LIG [COMPLEX] [-r12 R] [-keyword value ...]
#                    [-ntask n|-ncpu n] [-save N DIR] [-match KIND]
#
# The script checks its command line, then becomes `vok -noexec -batch
# -e /dev/stdin` (it runs vok in its own place), with a macro on vok's
# standard input, which vok lists and then runs (no file is made, so none
# is left behind, whatever ends the run):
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
# Exit status: 2 for a bad command line, which is caught before anything
# runs: a REC, LIG or COMPLEX that names no file vok could read (nothing, a
# folder, an empty word, a file you may not read), a keyword vok does not
# know, too few values for it, or a macro line vok would refuse (vok judges
# every line, with `vok -check`, by the rules its runs go by: a value out
# of its keyword's range, a number it cannot hold); 1 when vok cannot be
# run. Otherwise the status is vok's own: 0 when the run succeeded, 1 when
# it failed (a file that cannot be read, a job that kept no solution, a
# save that wrote nothing), 128 + N when a signal N ended it.
#
# Signals: once the checks pass, the script's process is vok, so a signal
# sent to the script is vok's, and vok's rules hold: SIGTERM ends the run
# (143), as does ^C^C at a terminal (130; a single ^C when the output is
# redirected); a SIGHUP ends it (129) only when its output goes to a
# terminal: with the output in a file or a pipe (`vok_dock.sh ... > log &`)
# vok ignores it, so that a closed terminal does not end the docking; end
# such a run with SIGTERM. Before then, SIGHUP, SIGINT, SIGQUIT and SIGTERM
# end the script at once, with 128 + N.
#
# The program is $VOK_BIN when set, else build/vok of this checkout. A
# wrapper named there must `exec` vok (or pass signals on to it), or the
# script's signals end the wrapper alone. The program runs with VOK_ROOT set
# to this checkout unless VOK_ROOT is set already.
set -u
# A failed exec of vok ends the script through cannot_run, not bash's 126.
shopt -s execfail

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
# letter a value, so that each keyword takes as many words as the program
# will read.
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

# A whole number as vok reads one: optional sign, digits, and no more than
# a 32-bit int holds.
fits_int() {
  [[ $1 =~ ^([+-]?)0*([0-9]+)$ ]] || return 1
  local digits=${BASH_REMATCH[2]} limit=2147483647
  [ "${BASH_REMATCH[1]}" != - ] || limit=2147483648
  [ ${#digits} -lt ${#limit} ] || { [ ${#digits} -eq ${#limit} ] && ! [[ $digits > $limit ]]; }
}

# A word that goes into the macro: a space would split it and "#" would
# start a comment there.
plain_word() {
  case $1 in
    *[[:space:]]* | *'#'*) bad "$2 '$1' holds a space or '#', which a macro line cannot carry" ;;
  esac
}

# Molecule file $2 (the $1) as vok opens it: the path, or a bare name that
# is not in the working folder, looked for in $VOK_PDB and in the examples.
# A run on a file it cannot read would dock nothing, or dock with no
# reference, and say so only at its end.
readable_file() {
  local path=$2 dir
  [ -n "$path" ] || bad "the $1 is an empty word, which names no file"
  if [[ $path != */* && ! -e $path ]]; then
    for dir in "${VOK_PDB:-}" "$VOK_ROOT/examples"; do
      [ -z "$dir" ] || [ ! -s "$dir/$path" ] || { path=$dir/$path; break; }
    done
  fi
  [ -e "$path" ] || bad "the $1 $2 does not exist"
  [ ! -d "$path" ] || bad "the $1 $2 is a folder"
  [ -r "$path" ] || bad "the $1 $2 cannot be read"
}

# The command line's words into the run's settings: the files, the macro
# lines of the keyword options, vok's own options, the save, the matching
# kind and the start separation. A word the script cannot take ends it (bad).
read_words() {
  files=()
  settings=()
  vok_opts=()
  save_count=""
  save_dir=""
  match=""
  r12=""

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
        [[ $save_count =~ ^0*[1-9][0-9]{0,3}$ ]] || bad "-save: $save_count is not a number of solutions (1-9999)"
        plain_word "$save_dir" "path"
        [ -d "$save_dir" ] || bad "-save: directory $save_dir does not exist"
        continue
        ;;
    esac
    case $word in
      -ntask | -ncpu | -match | -r12) ;;
      *)
        key=${word#-}
        key=${key^^}
        [ ${#known[@]} -gt 0 ] || read_keywords
        [[ $key =~ ^[A-Z0-9_]+$ ]] && [ -n "${known[$key]+set}" ] ||
          bad "unknown option $word: Vok has no keyword $key"
        count=${#known[$key]}
        [ $count -le 1 ] || [ $# -ge $count ] || bad "option $word needs $count values"
        line=$key
        for ((k = 0; k < count; k++)); do
          [ $# -ge 1 ] && [ -n "$1" ] || bad "option $word needs a value"
          plain_word "$1" "value of $word"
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
        plain_word "$value" "value of -match"
        match=$value
        ;;
      -r12)
        [[ $value =~ ^[0-9]+(\.[0-9]+)?$ ]] || bad "-r12: $value is not a separation in Angstrom (0 or more)"
        r12=$value
        ;;
    esac
  done
  [ ${#files[@]} -ge 2 ] || bad "a receptor and a ligand are needed. $usage"
}

# The macro, into `lines`: each molecule file opened (one vok could not read
# is refused first), the start separation, the settings, the job, the save.
make_lines() {
  local roles=(receptor ligand complex) k
  lines=()
  for k in "${!files[@]}"; do
    readable_file "${roles[k]}" "${files[k]}"
    lines+=("OPEN_${roles[k]^^} ${files[k]}")
  done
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
}

# Each line judged by vok itself, by the rules its interpreter runs it by,
# and none run: a value out of its keyword's range, a number vok cannot hold
# or a line too long is refused here, in vok's words, and not after a
# docking run on the value as it was. It says nothing of a line it would
# run.
judge_lines() {
  [ -x "$vok" ] || cannot_run
  said=$("$vok" -check "${lines[@]}" < /dev/null 2>&1)
  case $? in
    0) [ -z "$said" ] || too_old "judge macro lines" ;;
    1)
      printf '%s\n' "$said" >&2
      bad "vok refuses the macro line(s) above: nothing was run"
      ;;
    *) cannot_run ;;
  esac
}

# The run: the command line checked, the macro made and judged, and vok run
# in the script's place.
main() {
  here=$(cd "$(dirname "$0")/.." && pwd)
  vok=${VOK_BIN:-$here/build/vok}
  usage="Usage: vok_dock.sh REC LIG [COMPLEX] [-r12 R] [-keyword value ...] [-ntask n|-ncpu n] [-save N DIR] [-match KIND]"
  # The data tables and examples of this checkout, as the program would guess
  # them, without its two warnings about guessing.
  export VOK_ROOT=${VOK_ROOT:-$here}

  # Help wins wherever it stands, before any word is judged.
  for word; do
    case $word in
      -h | --help)
        help
        exit 0
        ;;
    esac
  done

  read_words "$@"
  make_lines
  judge_lines

  # Every processor unless the command line or VOK_CPUS says otherwise.
  [ ${#vok_opts[@]} -gt 0 ] || [ -n "${VOK_CPUS:-}" ] || vok_opts=(-ncpu -1)

  # vok runs in the script's place: a signal to the script is then vok's
  # own, and the script's status is vok's. The traps go first, so that vok
  # starts with the dispositions the script was given (a signal that comes
  # in between ends the script by that signal, as it would end vok). The
  # macro is vok's standard input (the here-string ends its last line), read
  # whole before its first line runs.
  printf -v macro '%s\n' "${lines[@]}"
  trap - HUP INT QUIT TERM
  exec "$vok" -noexec -batch ${vok_opts[@]+"${vok_opts[@]}"} -e /dev/stdin <<< "${macro%$'\n'}"
  cannot_run
}

# Until vok runs in the script's place there is nothing to pass a signal on
# to: an ending signal ends the script there and then, with its status.
# (bash would ignore SIGQUIT itself and let it end a command of its own,
# which then looked like a program that cannot run.) The traps and the run
# are one line, which bash reads whole before it runs any of it: a trap that
# ran while bash was still reading the script (a command substitution) was
# misread, and its signal lost.
trap 'exit 129' HUP; trap 'exit 130' INT; trap 'exit 131' QUIT; trap 'exit 143' TERM; main "$@"
