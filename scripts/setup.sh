# Shared by scripts/run and scripts/test: installs what is missing, configures
# and builds. Sourced, not run.

set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${BRINDLEX_BUILD_DIR:-$ROOT/build}"

# Debian 12 packages the build, the tests and the program need.
PACKAGES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  qt6-webengine-dev qt6-declarative-dev
  libjpeg62-turbo-dev zlib1g-dev liblzma-dev libbrotli-dev libzstd-dev libicu-dev libxxhash-dev libsqlite3-dev
  libpsl-dev publicsuffix
  # A game's packages: zip archives, YAML and TOML metadata (tests read them back with Python).
  libzip-dev libyaml-dev libtomlplusplus-dev python3-yaml
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-wqy-microhei fonts-noto-cjk fonts-urw-base35 fonts-dejavu-core
  # A published playlist site is played in a real browser, served the way its page tells users to.
  chromium python3
  shared-mime-info
  # The preview is also tried on a real X11 server of its own.
  xvfb
)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_missing() {
  local missing=()
  local pkg
  for pkg in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$pkg")
    fi
  done
  if [ "${#missing[@]}" -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    as_root apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

# The build's packages and any given ones.
install_build_packages() {
  # npm installs the preview's player at build time; a machine that already
  # has Node.js from elsewhere keeps it (Debian's npm would conflict with it).
  local node=()
  if ! command -v npm >/dev/null 2>&1; then
    node=(nodejs npm)
  fi
  install_missing "${PACKAGES[@]}" "${node[@]}" "$@"
}

build_program() {
  install_build_packages "$@"
  if [ ! -f "$BUILD/build.ninja" ]; then
    # A compiler cache, where the machine has one, makes a fresh clone's build
    # reuse what an earlier build of the same sources compiled.
    local launcher=()
    if command -v ccache >/dev/null 2>&1; then
      launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    fi
    cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}"
  fi
  cmake --build "$BUILD" --parallel "$(nproc)"
}
