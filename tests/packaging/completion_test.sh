#!/usr/bin/env bash
# The bash completion against the tool it completes.
# Usage: completion_test.sh COMPLETION_FILE CRC16CALC CHECK, where CHECK is
#   every_help_option  every option that `crc16calc --help` names is offered;
#   only_help_options  every option offered is one that the help names;
#   values             the words offered after the options that take one;
#   catches_a_gap      a completion that lacks one option fails the first check.
set -euo pipefail
completion=$1
tool=$2
check=$3

failed=0
fail() {
  echo "FAIL: $*" >&2
  failed=1
}

# The words that completion file $1 offers for the words given, the last
# being the one completed, one a line, sorted.
offered_by() {
  local file=$1
  shift
  bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _crc16calc;
           ((${#COMPREPLY[@]} == 0)) || printf "%s\n" "${COMPREPLY[@]}"' _ "$file" crc16calc "$@" | LC_ALL=C sort
}

# The options the help names: every word that starts with one or two
# dashes and a letter, after a blank, a bracket, a comma or a bar.
help_options() {
  LC_ALL=C "$tool" --help | grep -oE -- '(^|[][ ,|])--?[A-Za-z][A-Za-z0-9-]*' | sed -E 's/^[^-]+//' | LC_ALL=C sort -u
}

# Every option of the help is offered by completion file $1 after "-".
check_every_help_option() {
  local help missing
  help=$(help_options)
  # A help that names none would let anything pass.
  grep -qx -- '--help' <<<"$help" || {
    fail "no --help among the options read from the help: $help"
    return
  }
  missing=$(LC_ALL=C comm -23 <(echo "$help") <(offered_by "$1" -))
  [[ -z $missing ]] || fail "options of the help that the completion does not offer: $(tr '\n' ' ' <<<"$missing")"
}

case $check in
  every_help_option)
    check_every_help_option "$completion"
    ;;
  only_help_options)
    unknown=$(LC_ALL=C comm -13 <(help_options) <(offered_by "$completion" -))
    [[ -z $unknown ]] || fail "options the completion offers that the help does not name: $(tr '\n' ' ' <<<"$unknown")"
    ;;
  catches_a_gap)
    # The same file without --decode: the first check must see the gap.
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    sed 's/ --decode / /' "$completion" >"$work/crc16calc"
    cmp -s "$completion" "$work/crc16calc" && fail "the copy without --decode is the same file"
    (check_every_help_option "$work/crc16calc" && exit "$failed") 2>/dev/null && fail "a completion without --decode passed"
    ;;
  values)
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    touch "$work/capture.txt" "$work/capture.bin" "$work/other"
    # expect WANTED WORD...: the words offered (blank-separated, sorted),
    # the last WORD being the one completed.
    expect() {
      local wanted=$1 got
      shift
      got=$(offered_by "$completion" "$@" | tr '\n' ' ')
      got=${got% }
      [[ $got == "$wanted" ]] || fail "crc16calc $* <TAB>: wanted [$wanted], got [$got]"
    }
    expect 'ascii rtu tcp' --to ''
    expect 'ascii' --to a
    expect 'ascii' --to = a # --to=a, as bash splits it
    expect 'ascii rtu tcp' --to =
    expect 'even none odd' --parity ''
    expect '1 2' --stop ''
    expect '115200' --baud 11
    expect 'float32 float64' --as flo
    expect 'hex' --check --as h
    expect 'CDAB' --as float32 : C # --as float32:C
    expect 'ABCD BADC CDAB DCBA' --as int64 :
    expect 'BA' --as text :
    expect '' --as int16 :
    expect '' --timeout ''
    expect '' --frame 1 3 ''
    expect '' --frame -- --f # after --, an operand
    expect "$work/capture.bin $work/capture.txt" --split "$work/cap"
    expect "$work/capture.txt" --split "$work/capture.bin" "$work/capture.t"
    expect '--decode' --dec
    # Nothing typed as the first word: every option, as after "-".
    [[ $(offered_by "$completion" '') == "$(offered_by "$completion" -)" ]] ||
      fail "crc16calc <TAB>: not the options that crc16calc - <TAB> offers"
    expect '-V' --frame -V
    ;;
  *)
    echo "completion_test.sh: unknown check $check" >&2
    exit 2
    ;;
esac
exit "$failed"
