#!/usr/bin/env bash
# Installs the Debian packages the project needs; installs only what is missing.
set -euo pipefail
# ccache: the build compiles through it when it is there; its cache lies outside the clone
# (CCACHE_DIR, by default ~/.cache/ccache), so a fresh clone on a machine that built before hits it.
packages=(build-essential cmake ninja-build pkg-config git ccache
          libgtest-dev libgmock-dev googletest libbenchmark-dev
          qt6-base-dev libtinyxml-dev libssl-dev liblcms2-dev zlib1g-dev locales
          libxml2-utils   # xmllint checks the XML files the tests write and the update request
          colord-data   # the spectral tests read its CIE tables
          poppler-utils qpdf  # independent readers of the PDF files the tests check
          xvfb fonts-dejavu-core qt6-l10n-tools)  # the window screenshot and translation tests
packages+=(libimage-exiftool-perl)  # exiftool reads the XMP packets the PDF tests print
packages+=(libtiff-dev   # the TIFF image class
           imagemagick)  # identify checks the TIFF files the tests write
packages+=(libjpeg62-turbo-dev libopenjp2-7-dev)  # the JPEG and JPEG 2000 coders of the PDF filters
packages+=(libopenjp2-tools)  # opj_compress and opj_decompress check the JPEG 2000 coders
packages+=(qt6-translations-l10n)  # Qt's own German texts, which the program ships in its resource folder
packages+=(icc-profiles-free)  # the batch tests make profiles of its presses' characterisation data
packages+=(libgs-common)  # Ghostscript's CMYK profiles, references the batch tests make profiles from
packages+=(mold)  # the linker the build takes when it is installed (see TONALYST_LINKER)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
# The number-format tests run the engine under a German locale.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  sed -i 's/^# *\(de_DE.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' >> /etc/locale.gen
  locale-gen >/dev/null
fi
