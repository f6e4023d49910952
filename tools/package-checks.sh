# Sourced by tools/check-package and tools/check-debian: the checks both
# make on a package they have built.

# Every compile command in compile_commands.json $1 has the hardening flags
# that the package's tools cannot see in the executable: fortified calls
# (lintian sees them only where a buffer's size is known at compile time)
# and, on x86, control-flow protection (hardening-check sees it only when
# the C library's start files carry it too, which bookworm's do not).
# Reports the first flag missing and fails.
crc16calc_check_hardening_flags() {
  local flags=(-D_FORTIFY_SOURCE=2) flag
  case $(dpkg --print-architecture) in amd64 | i386) flags+=(-fcf-protection) ;; esac
  if ! grep -q '"file": "[^"]*/src/' "$1"; then
    echo "$(basename "$0"): no source of the tool in $1" >&2
    return 1
  fi
  for flag in "${flags[@]}"; do
    if grep '"command"' "$1" | grep -v -q -- "$flag"; then
      echo "$(basename "$0"): a source is built without $flag ($1)" >&2
      return 1
    fi
  done
}

# lintian on the packages or .changes files given: any error, warning or
# information tag that is not overridden is printed and fails. (lintian also
# warns that it runs as root, as CI machines do: not a finding.)
crc16calc_lintian_clean() {
  local report status=0
  report=$(lintian --fail-on error,warning,info --display-info --info "$@" 2>&1) || status=$?
  report=$(grep -v 'running with root privileges' <<<"$report" || true)
  if [ "$status" -ne 0 ] || [ -n "$report" ]; then
    printf '%s\n' "$report" >&2
    return 1
  fi
}

# Package $1 holds the files a user of the package expects: the executable,
# the manual page and the bash completion, where the system looks for them.
# Reports each one missing and fails.
crc16calc_check_contents() {
  local listing file status=0
  listing=$(dpkg-deb --contents "$1" | awk '{ print $NF }')
  for file in ./usr/bin/crc16calc ./usr/share/man/man1/crc16calc.1.gz \
    ./usr/share/bash-completion/completions/crc16calc; do
    if ! grep -qxF -- "$file" <<<"$listing"; then
      echo "$(basename "$0"): $1 lacks $file" >&2
      status=1
    fi
  done
  return "$status"
}
