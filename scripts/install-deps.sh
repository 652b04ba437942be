#!/usr/bin/env bash
# Installs the Debian packages Vesk needs to build, test and run. Idempotent:
# packages already present are skipped, and what is missing is named first.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  # core libraries
  libcurl4-openssl-dev nlohmann-json3-dev libsimdjson-dev libre2-dev libspng-dev
  libturbojpeg0-dev libdeflate-dev zlib1g-dev libglm-dev libgeographiclib-dev libstb-dev libxml2-dev
  # style checks (scripts/check_format.sh, .clang-tidy)
  clang-format clang-tidy
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev
  # desktop app
  libsdl2-dev libfreetype-dev libharfbuzz-dev libfontconfig-dev libfribidi-dev libmpv-dev
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev
  xvfb xauth xdg-utils zenity fonts-dejavu-core ffmpeg
  # fallback fonts for the scripts and emoji the app's own family lacks
  fonts-noto-core fonts-noto-cjk fonts-noto-color-emoji
  # browser end-to-end test of the story server's admin panel
  chromium
  # the web build (scripts/build-web.sh): Emscripten, and what building the
  # libraries from Debian's source packages takes (re2's Unicode tables)
  emscripten dpkg-dev unicode-data perl brotli
  # (and the list of the fallback fonts the page fetches: fc-match, scripts/web-fonts.py)
  fontconfig
  # story server
  nodejs npm python3 curl
  # the story server's scaled set-up (server/scripts/start.sh --scaled)
  postgresql-15 nginx-light
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    # nodejs from another source may already provide node and npm
    if [[ "$p" == npm ]] && command -v npm >/dev/null 2>&1; then continue; fi
    if [[ "$p" == nodejs ]] && command -v node >/dev/null 2>&1; then continue; fi
    missing+=("$p")
  fi
done

if ((${#missing[@]} == 0)); then
  echo "install-deps: all ${#PACKAGES[@]} packages already installed"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
SUDO=""
if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get -o DPkg::Lock::Timeout=300 update -qq
$SUDO apt-get -o DPkg::Lock::Timeout=300 install -y -qq --no-install-recommends "${missing[@]}"

# The scaled set-up runs PostgreSQL and nginx from folders of its own. Debian
# starts their system services on install (nginx's default site listens on
# port 80 of every interface): a service this script just brought in is
# stopped and disabled again, so installing leaves nothing listening.
if [[ -d /run/systemd/system ]] && command -v systemctl >/dev/null 2>&1; then
  for p in "${missing[@]}"; do
    case "$p" in
      nginx-light) $SUDO systemctl disable --now nginx.service >/dev/null 2>&1 || true ;;
      postgresql-15) $SUDO systemctl disable --now postgresql.service >/dev/null 2>&1 || true ;;
    esac
  done
fi
echo "install-deps: done"
