#!/usr/bin/env bash
# Installs every Debian package the build, the app and the tests need.
# Idempotent: it asks apt only for what is missing, and refreshes the
# package lists only when there is something to install.
set -euo pipefail

packages=(
  g++ cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev
  qt6-webengine-dev qt6-webengine-dev-tools
  qt6-speech-dev qt6-speech-flite-plugin
  qt6-httpserver-dev qt6-websockets-dev
  qt6-multimedia-dev
  ffmpeg libavformat-dev libavcodec-dev libavutil-dev libswscale-dev
  nginx-light libnginx-mod-rtmp
  qt6-qpa-plugins libqt6svg6
  libssl-dev openssl libzxing-dev libbenchmark-dev
  fonts-wqy-microhei
  xvfb openbox
  qt6-translations-l10n
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The font fix for "℃": WenQuanYi Micro Hei maps the sign to an empty glyph,
# so it showed blank in the app's texts and in web pages that name the font.
# A copy without that mapping (scripts/wqy-degree-font.sh) takes the
# original's place (see the configuration file), and the sign falls back to
# a font that draws it, wherever it appears.
here=$(cd "$(dirname "$0")/.." && pwd)
wqy=/usr/share/fonts/truetype/wqy/wqy-microhei.ttc
fixed=/usr/local/share/fonts/qinghe/wqy-microhei-degree.ttc
fontfix=config/fontconfig/65-qinghe-wqy-degree.conf
target=/etc/fonts/conf.d/$(basename "$fontfix")
changed=0
if [ ! -f "$fixed" ] || [ "$wqy" -nt "$fixed" ] || [ "$here/scripts/wqy-degree-font.sh" -nt "$fixed" ]; then
  $SUDO mkdir -p "$(dirname "$fixed")"
  $SUDO bash "$here/scripts/wqy-degree-font.sh" "$wqy" "$fixed" >/dev/null
  changed=1
fi
if ! cmp -s "$here/$fontfix" "$target"; then
  $SUDO install -m 0644 "$here/$fontfix" "$target"
  changed=1
fi
if [ "$changed" -eq 1 ]; then
  $SUDO fc-cache -f >/dev/null
fi
