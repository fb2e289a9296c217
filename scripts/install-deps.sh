#!/usr/bin/env bash
# Installs every system package the project needs (Debian 12). Idempotent: quiet and quick
# when everything is already there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config python3
  libsdl2-dev libpng-dev libjpeg62-turbo-dev zlib1g-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  libfreetype-dev libfontconfig-dev fonts-ipafont-gothic fonts-ipafont-mincho
  xvfb xauth xdotool x11-apps openbox
  ccache
  libsndfile1-dev libmpg123-dev libsamplerate0-dev libvorbis-dev
  libfluidsynth-dev timgm6mb-soundfont
  libavcodec-dev libavformat-dev libavutil-dev libswscale-dev libswresample-dev
  libgif-dev
  libtomlplusplus-dev fonts-wqy-zenhei
  sox espeak-ng ffmpeg imagemagick
  libspeechd2 dpkg-dev desktop-file-utils appstream groff-base
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
