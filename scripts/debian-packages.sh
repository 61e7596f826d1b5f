# Sourced by run.sh and test.sh: the Debian packages Tolvex needs, and their installer.
TOLVEX_BUILD_PACKAGES="cmake g++ make pkg-config qtbase5-dev libqt5serialport5-dev qttools5-dev-tools
  libirrlicht-dev libassimp-dev libopenmesh-dev libeigen3-dev libjsoncpp-dev libminizip-dev zlib1g-dev
  rapidjson-dev libssl-dev libx11-dev libgtest-dev libgmock-dev python3 fonts-dejavu-core"
TOLVEX_RUN_PACKAGES="gpx slic3r admesh libgl1-mesa-dri qttranslations5-l10n"
TOLVEX_TEST_PACKAGES="xvfb xauth x11-utils xdotool imagemagick locales python3-stl python3-meshio python3-numpy zip unzip openssl
  tesseract-ocr tesseract-ocr-eng stress-ng clang-14 clang libclang-rt-14-dev"

# tolvex_install_packages LIST...: installs whatever of the named packages is missing.
tolvex_install_packages() {
  local missing=() pkg
  for pkg in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$pkg")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -q
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
}

# tolvex_configure DIR HOOKS(ON|OFF): configures DIR. The program as users get it builds in
# build/, the test-hook build in build-tests/, so neither rebuilds the other.
tolvex_configure() {
  cmake -S . -B "$1" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLVEX_WERROR=ON -DTOLVEX_TEST_HOOKS="$2"
}

# tolvex_configure_and_build DIR HOOKS(ON|OFF): configures DIR and builds all of it.
tolvex_configure_and_build() {
  tolvex_configure "$1" "$2" && cmake --build "$1" -j"$(nproc)"
}
