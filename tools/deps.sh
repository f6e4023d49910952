# Sourced by the tools: makes sure the Debian packages a command needs are
# installed. As root it installs what is missing with apt-get, showing each
# apt-get command and its output on standard error; otherwise it names the
# packages to install and stops.

# Packages to build and run the tool.
CRC16CALC_RUN_PACKAGES="cmake g++ make pkg-config libncurses-dev libasound2-dev"
# Packages the tests need on top (libmodbus, tshark, socat, mbpoll and
# pymodbus: the MODBUS peers the frames are checked against).
CRC16CALC_TEST_PACKAGES="googletest libgtest-dev libvterm-dev libbenchmark-dev python3-crcmod groff-base help2man locales screen tmux libmodbus-dev tshark socat mbpoll python3-pymodbus time"
# Packages of the checks that continuous integration runs besides the tests:
# the fuzzers, the sanitizer build, formatting and lint, the package checks.
CRC16CALC_CHECK_PACKAGES="clang libclang-rt-dev clang-format clang-tidy lintian dpkg-dev file build-essential debhelper devscripts"
# Packages of the Windows build and its tests under Wine: the MinGW-w64
# cross compiler, Wine, GoogleTest's sources, and the host's C compiler,
# pkg-config and libmodbus for the slave that --send over TCP is tested
# against, and Python for the scripted peer beside it.
CRC16CALC_WINDOWS_PACKAGES="cmake make g++-mingw-w64-x86-64-posix wine googletest gcc pkg-config libmodbus-dev python3"

crc16calc_missing_packages() {
  local missing="" pkg
  for pkg in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
      missing="$missing $pkg"
    fi
  done
  printf '%s' "${missing# }"
}

# apt-get with its arguments, shown before it runs; its output goes to
# standard error, beside the tools' other reports.
crc16calc_apt_get() {
  echo "crc16calc: apt-get $*" >&2
  apt-get "$@" >&2
}

crc16calc_ensure_packages() {
  if ! command -v dpkg-query >/dev/null 2>&1; then
    # Not a Debian system: check for the tools only and let CMake report the rest.
    local tool
    for tool in cmake c++ pkg-config; do
      command -v "$tool" >/dev/null 2>&1 || {
        echo "crc16calc: please install $tool (and the ncurses wide-character, ALSA, GoogleTest and libvterm development files)" >&2
        exit 1
      }
    done
    return 0
  fi
  local missing
  missing=$(crc16calc_missing_packages "$@")
  [ -z "$missing" ] && return 0
  if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null 2>&1; then
    export DEBIAN_FRONTEND=noninteractive
    # shellcheck disable=SC2086
    if ! crc16calc_apt_get install -y --no-install-recommends $missing; then
      crc16calc_apt_get update
      # shellcheck disable=SC2086
      crc16calc_apt_get install -y --no-install-recommends $missing
    fi
  else
    echo "crc16calc: these packages are missing; install them with:" >&2
    echo "  sudo apt-get install $missing" >&2
    exit 1
  fi
}

# Build and test parallelism: CRC16CALC_JOBS, or the number of processors.
crc16calc_jobs() {
  if [ -n "${CRC16CALC_JOBS:-}" ]; then
    echo "$CRC16CALC_JOBS"
    return
  fi
  local n
  n=$(nproc 2>/dev/null || echo 2)
  echo "$n"
}
