# The Debian packages that the project's commands need, and how they are installed and probed
# for. Sourced by scripts/run, scripts/test and the scripts they call.

# Whether PACKAGE[:ARCH] is installed: for the machine's own architecture when none is named
# (or for all). Asked without one, dpkg-query answers for whichever architecture's package is
# installed, and a machine that builds for arm64 has qt6-base-dev:arm64 and not its own.
installed() {
  local name=${1%%:*} architecture=${1#*:}
  [ "$architecture" != "$1" ] || architecture=$(dpkg --print-architecture)
  dpkg-query -W -f='${Status} ${Architecture}\n' "$name" 2>/dev/null |
    grep -qE "ok installed ($architecture|all)\$"
}

# Runs a command as root: through sudo for another user.
as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# Installs the Debian packages named as arguments that are not installed yet.
install_missing() {
  local missing=()
  for package in "$@"; do
    installed "$package" || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# What building the program needs; the window's Chinese texts need a CJK font, and Qt's own
# dialogs follow the user's language with Qt's translations.
# The window's layout code is made from its Designer form by a Python script.
BUILD_PACKAGES=(g++ make cmake python3 qt6-base-dev qt6-translations-l10n fonts-dejavu-core fonts-wqy-microhei)

# What the end-to-end tests drive a window with: a virtual X server, a window manager, keys,
# the clipboard, window queries and screenshots.
# A screen reader's view comes over AT-SPI, read with pyatspi on a session bus of its own.
# A desktop session's file chooser: the XDG desktop portal with its GTK back end, read over
# AT-SPI through GTK's bridge. A Wayland session without X: weston, and Qt's Wayland plugin.
E2E_PACKAGES=(xvfb xauth openbox xdotool xclip x11-utils imagemagick fonts-wqy-microhei
  dbus at-spi2-core python3-pyatspi python3-dbus xdg-desktop-portal xdg-desktop-portal-gtk
  libatk-adaptor weston qt6-wayland)

# The file system of faults that the digest tests read from: FUSE, and the compiler's helper
# that finds its library.
FAULT_FS_PACKAGES=(libfuse3-dev fuse3 pkg-config)

# What the test programs and the benchmarks are built with.
TEST_PACKAGES=(libgtest-dev libbenchmark-dev coreutils)

# What making and checking the Debian package needs.
PACKAGE_PACKAGES=(dpkg-dev lintian appstream desktop-file-utils file man-db)

# What the Windows builds need: the MinGW-w64 cross compilers, and Wine to run the programs.
WINDOWS_PACKAGES=(cmake make python3 g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix googletest wine wine64)

# What the Windows tests need beyond the end-to-end tests' packages: the setup's compiler, and
# the tools that look into the packages.
WINDOWS_TEST_PACKAGES=(nsis zip unzip file)

# What signing a release needs (and its tests, on this machine only): OpenPGP for the apt
# repository and the sums, Authenticode for the Windows programs; the tests also move the clock
# (faketime) and watch what every program started is handed (strace).
SIGNING_PACKAGES=(gpg apt-utils xz-utils osslsigncode openssl faketime strace)

# What the source package's tests of the installed package (debian/tests) run with: autopkgtest,
# and what they depend on, downloaded beforehand into the systems they run in.
AUTOPKGTEST_PACKAGES=(autopkgtest xvfb xauth openbox xdotool xclip x11-utils imagemagick
  fonts-wqy-microhei qt6-translations-l10n)

# What a Debian system of another architecture that Kestrum's package is tested in holds (arm64,
# armhf, run by QEMU): what the package depends on (installed from the package with apt there),
# the end-to-end tests' tools, and umount, with which the system is entered.
FOREIGN_SYSTEM_PACKAGES=(libqt6widgets6 libqt6dbus6 qt6-qpa-plugins fonts-wqy-microhei
  qt6-translations-l10n xvfb xauth openbox xdotool xclip x11-utils imagemagick mount)

# Adds Debian's ARCHITECTURE to the machine's, where it is another.
add_architecture() {
  [ "$1" != "$(dpkg --print-architecture)" ] || return 0
  dpkg --print-foreign-architectures | grep -qx "$1" && return 0
  as_root dpkg --add-architecture "$1"
  as_root apt-get update -qq
}

# What building Kestrum's source package in TREE for ARCHITECTURE needs: the compilers (Debian's
# multiarch cross tools for another architecture, whose build has no tests), and its
# Build-Depends, installed by apt where dpkg-checkbuilddeps finds them missing.
install_build_dependencies() {  # install_build_dependencies TREE ARCHITECTURE
  local tree=$1 architecture=$2 options=()
  install_missing dpkg-dev
  if [ "$architecture" != "$(dpkg --print-architecture)" ]; then
    options=(-a "$architecture" -P cross,nocheck)
    add_architecture "$architecture"
    install_missing "crossbuild-essential-$architecture"
  else
    install_missing build-essential
  fi
  (cd "$tree" && dpkg-checkbuilddeps "${options[@]}" 2>/dev/null) && return 0
  echo "Installing the Build-Depends of $tree"
  as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get build-dep -y -qq --no-install-recommends \
    "${options[@]}" "$(realpath "$tree")"
}

# What cross-building for ARCHITECTURE needs: the source package's Build-Depends for it, and
# GoogleTest's sources, built for the target by the tests' build (the digest tests, run in that
# architecture's system).
install_cross_build_packages() {  # install_cross_build_packages ARCHITECTURE
  install_build_dependencies "$(dirname "${BASH_SOURCE[0]}")/.." "$1"
  install_missing googletest
}

# Why this machine and user cannot mount a binfmt_misc of a user namespace's own (Linux 6.7 and
# later can), in one line; nothing when they can. Emulated programs are run through one.
binfmt_misc_refusal() {
  local error
  error=$(unshare --user --map-root-user --mount --propagation private \
    sh -c 'mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc' 2>&1) && return 0
  head -n 1 <<<"${error:-refused}"
}

# The Debian archive that the machine's apt takes Debian's own packages from (Origin and Label
# "Debian" in its Release file: no third-party source, no security or backports archive), or
# Debian's own address where apt has read no list yet.
debian_archive() {
  local archive
  archive=$(apt-get indextargets --format '$(REPO_URI)' 'Origin: Debian' 'Label: Debian' \
    'Identifier: Packages' 2>/dev/null | head -n 1 || true)
  echo "${archive:-http://deb.debian.org/debian/}"
}

# Who publishes the release (packaging/publisher.conf): sets each of its names that the
# environment does not give.
publisher_settings() {
  local line name
  while IFS= read -r line; do
    [[ $line =~ ^(KESTRUM_[A-Z_]+)=(.*)$ ]] || continue
    name=${BASH_REMATCH[1]}
    [ -n "${!name+set}" ] || printf -v "$name" '%s' "${BASH_REMATCH[2]}"
  done <"$(dirname "${BASH_SOURCE[0]}")/../packaging/publisher.conf"
}

# Whether this machine runs 32-bit x86 programs: some virtual machines' kernels do not, and then
# 32-bit Wine cannot start. Tried with the smallest such program, which only exits with status 0,
# run from the project's build folder: TMPDIR may be on a file system that runs no programs.
runs_32bit_programs() {
  [ "$(uname -m)" = x86_64 ] || return 1
  local folder probe
  folder=$(dirname "${BASH_SOURCE[0]}")/../build
  mkdir -p "$folder"
  probe=$(mktemp "$folder/probe-32bit.XXXXXX")
  printf '\177ELF\1\1\1\0\0\0\0\0\0\0\0\0\2\0\3\0\1\0\0\0\124\200\4\10\64\0\0\0\0\0\0\0\0\0\0\0\64\0\40\0\1\0\0\0\0\0\0\0\1\0\0\0\0\0\0\0\0\200\4\10\0\200\4\10\135\0\0\0\135\0\0\0\5\0\0\0\0\20\0\0\270\1\0\0\0\61\333\315\200' >"$probe"
  chmod +x "$probe"
  "$probe" 2>/dev/null
  local status=$?
  rm -f "$probe"
  return $status
}

# Whether the machine's own 32-bit Wine starts: what running the 32-bit programs needs.
native_wine32_starts() {
  [ -x /usr/lib/wine/wine ] && /usr/lib/wine/wine --version >/dev/null 2>&1
}

# The Windows builds' packages, and 32-bit Wine (Debian's i386 architecture) where the 32-bit
# programs are to be tested (i686 among the arguments) and the kernel runs 32-bit programs;
# where it does not, scripts/wine32-chroot gives an emulated one.
install_windows_packages() {
  local packages=("${WINDOWS_PACKAGES[@]}")
  if [[ " $* " == *" i686 "* ]] && runs_32bit_programs; then
    add_architecture i386
    packages+=(wine32:i386)
  fi
  install_missing "${packages[@]}"
}

# The version to build: KESTRUM_VERSION where it is set (a later release, to upgrade to), else
# the project's own. Fails with one line when it is not four numbers from 0 to 65535, the form
# that Windows' version information and Debian's versions both take.
kestrum_version() {
  local version=${KESTRUM_VERSION:-$(sed -n 's/^set(KESTRUM_VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)}
  local numbers
  IFS=. read -r -a numbers <<<"$version"
  local number='(0|[1-9][0-9]{0,4})'  # no leading zeros: one version, one way to write it
  if ! [[ $version =~ ^$number\.$number\.$number\.$number$ ]] ||
    [ $((numbers[0] > 65535 || numbers[1] > 65535 || numbers[2] > 65535 || numbers[3] > 65535)) = 1 ]; then
    echo "KESTRUM_VERSION is '$version', not four numbers from 0 to 65535 such as 1.0.0.2" >&2
    return 1
  fi
  echo "$version"
}

# The fingerprint of the one secret OpenPGP key that NAME names in the signer's GnuPG home, once
# it has signed a test text; else why it cannot sign, in one line (and a failure).
signing_key() {  # signing_key NAME
  local home=${GNUPGHOME:-~/.gnupg} keys
  keys=$(gpg --batch --with-colons --list-secret-keys -- "$1" 2>/dev/null |
    awk -F: '$1 == "sec" {key = $2 ":" $7; next} $1 == "fpr" && key {print key ":" $10; key = ""}')
  if [ -z "$keys" ]; then
    echo "no secret key '$1' in $home"
    return 1
  elif [ "$(wc -l <<<"$keys")" -gt 1 ]; then
    echo "'$1' names $(wc -l <<<"$keys") secret keys in $home; name one by its fingerprint"
    return 1
  fi
  local validity expires fingerprint error
  IFS=: read -r validity expires fingerprint <<<"$keys"
  case $validity in
    e) echo "the key '$1' expired on $(date -u -d "@$expires" +%F)"; return 1 ;;
    r) echo "the key '$1' is revoked"; return 1 ;;
  esac
  if ! error=$(echo test | openpgp_sign "$fingerprint" --detach-sign --output - 2>&1 >/dev/null); then
    echo "the key '$1' cannot sign: $(grep -m 1 -o 'signing failed: .*\|: [A-Z][a-z].*' <<<"$error" || echo "$error" | head -n 1)"
    return 1
  fi
  echo "$fingerprint"
}

# Signs with the key that signing_key gave: openpgp_sign FINGERPRINT GPG-ARGUMENTS...
openpgp_sign() {
  gpg --batch --yes --local-user "$1" --digest-algo SHA512 "${@:2}"
}
