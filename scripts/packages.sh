# Installs the Debian packages named as arguments that are not installed yet.
# Sourced by scripts/run and scripts/test.
install_missing() {
  local missing=()
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed' || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# What building the program needs; the window's Chinese texts need a CJK font, and Qt's own
# dialogs follow the user's language with Qt's translations.
BUILD_PACKAGES=(g++ make cmake qt6-base-dev qt6-translations-l10n fonts-dejavu-core fonts-wqy-microhei)
