#!/usr/bin/env bash
# Builds the C and C++ libraries of the web build with Emscripten, from
# Debian's source packages, into a cache folder outside the clone (once per
# machine: each library's folder is named after its Debian version and the
# Emscripten version, and a finished one is reused).
#
#   scripts/web-deps.sh        prints the path of a CMake file naming each
#                              library's folder (include/ and lib/ inside)
#
# Nothing is downloaded but Debian's sources (apt-get source, with a deb-src
# list of its own so the machine's apt setup is left as it is). The
# header-only libraries (nlohmann-json, GLM, stb) are copied from the Debian
# headers installed by scripts/install-deps.sh into an include folder of their
# own: the machine's /usr/include as a whole would bring glibc's headers.
set -euo pipefail

CACHE="${VESK_WEB_DEPS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/vesk-web-deps}"
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
EMVER=$(emcc --version 2>/dev/null | sed -n '1s/.* \([0-9][0-9.]*\) .*/\1/p')
[[ -n "$EMVER" ]] || { echo "web-deps: emcc not found (scripts/install-deps.sh installs emscripten)" >&2; exit 1; }
JOBS="${VESK_WEB_JOBS:-6}"
# Every library is built the same way as the app: optimised, with WebAssembly
# exceptions (the app catches a few, from the JSON library and from GeographicLib).
CFLAGS_WEB="-O2 -fwasm-exceptions"
mkdir -p "$CACHE/apt/lists/partial" "$CACHE/src" "$CACHE/logs"

APT=(-o "Dir::Etc::SourceList=$CACHE/apt/sources.list" -o Dir::Etc::SourceParts=/dev/null
     -o "Dir::State::Lists=$CACHE/apt/lists" -o Debug::NoDropPrivs=1 -o APT::Sandbox::User=root)
apt_lists_ready=0
apt_lists() {
  ((apt_lists_ready)) && return
  cat >"$CACHE/apt/sources.list" <<'EOF'
deb-src http://deb.debian.org/debian bookworm main
deb-src http://deb.debian.org/debian bookworm-updates main
deb-src http://deb.debian.org/debian-security bookworm-security main
EOF
  apt-get "${APT[@]}" -qq update >"$CACHE/logs/apt-update.log" 2>&1 ||
    { echo "web-deps: apt-get update of the source lists failed (see $CACHE/logs/apt-update.log)" >&2; exit 1; }
  apt_lists_ready=1
}

# The Debian version apt would fetch for a source package (the lists are
# refreshed only when a library must be built).
src_version() {
  apt-cache "${APT[@]}" showsrc "$1" 2>/dev/null | sed -n 's/^Version: //p' | sort -V | tail -1
}

# Fetches and unpacks source package $1 at version $2 into $3. A version the
# security archive lists but no longer holds falls back to the release's.
unpack_source() {
  local name=$1 version=$2 dest=$3 dsc
  (cd "$CACHE/src" && {
    apt-get "${APT[@]}" -qq source --download-only "$name=$version" >/dev/null 2>&1 ||
      apt-get "${APT[@]}" -qq source --download-only "$name/bookworm" >/dev/null 2>&1; })
  dsc=$(ls -t "$CACHE/src/${name}_"*.dsc 2>/dev/null | head -1)
  [[ -n "$dsc" ]] || { echo "web-deps: could not fetch the source of $name" >&2; return 1; }
  rm -rf "$dest"
  dpkg-source --no-check -x "$dsc" "$dest" >/dev/null
}

# --- one function per library: sources in $1, install into $2 --------------
build_zlib() {
  local s=$1 p=$2
  mkdir -p "$p/lib" "$p/include"
  (cd "$s" && emcc $CFLAGS_WEB -DHAVE_UNISTD_H -c adler32.c compress.c crc32.c deflate.c gzclose.c gzlib.c gzread.c gzwrite.c \
     infback.c inffast.c inflate.c inftrees.c trees.c uncompr.c zutil.c && emar rcs "$p/lib/libz.a" ./*.o)
  cp "$s/zlib.h" "$s/zconf.h" "$p/include/"
}
build_libspng() {
  local s=$1 p=$2
  mkdir -p "$p/lib" "$p/include"
  (cd "$s" && emcc $CFLAGS_WEB -DSPNG_STATIC -I"$DEP_zlib/include" -c spng/spng.c -o spng.o && emar rcs "$p/lib/libspng.a" spng.o)
  cp "$s/spng/spng.h" "$p/include/"
}
build_cmake() {  # sources, prefix, cmake options...
  local s=$1 p=$2; shift 2
  emcmake cmake -S "$s" -B "$s/_build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$p" \
    -DBUILD_SHARED_LIBS=OFF -DCMAKE_C_FLAGS="$CFLAGS_WEB" -DCMAKE_CXX_FLAGS="$CFLAGS_WEB" "$@"
  cmake --build "$s/_build" -j "$JOBS"
  cmake --install "$s/_build"
}
build_libjpeg_turbo() {
  # Its probe of the type sizes cannot run a WebAssembly program: given here.
  build_cmake "$1" "$2" -DWITH_SIMD=0 -DENABLE_SHARED=0 -DENABLE_STATIC=1 -DWITH_TURBOJPEG=1 -DWITH_JAVA=0 \
    -DHAVE_SIZE_T=TRUE -DSIZE_T=4 -DHAVE_UNSIGNED_LONG=TRUE -DUNSIGNED_LONG=4
}
build_libpng() {
  # Only for FreeType's colour glyphs (the emoji font's pictures are PNGs):
  # the library's sources with its prebuilt configuration, no tools.
  local s=$1 p=$2
  mkdir -p "$p/lib" "$p/include"
  (cd "$s" && cp scripts/pnglibconf.h.prebuilt pnglibconf.h &&
     emcc $CFLAGS_WEB -DPNG_ARM_NEON_OPT=0 -I"$DEP_zlib/include" -c png.c pngerror.c pngget.c pngmem.c pngpread.c \
       pngread.c pngrio.c pngrtran.c pngrutil.c pngset.c pngtrans.c pngwio.c pngwrite.c pngwtran.c pngwutil.c &&
     emar rcs "$p/lib/libpng16.a" ./*.o)
  cp "$s/png.h" "$s/pngconf.h" "$s/pnglibconf.h" "$p/include/"
}
build_freetype() {
  # With the zlib above (its own copy would clash with it at link time), and
  # libpng for the colour emoji font's bitmaps.
  build_cmake "$1" "$2" -DFT_REQUIRE_ZLIB=ON -DZLIB_INCLUDE_DIR="$DEP_zlib/include" \
    -DZLIB_LIBRARY="$DEP_zlib/lib/libz.a" -DFT_DISABLE_BZIP2=ON -DFT_REQUIRE_PNG=ON \
    -DPNG_PNG_INCLUDE_DIR="$DEP_libpng/include" -DPNG_LIBRARY="$DEP_libpng/lib/libpng16.a" -DFT_DISABLE_HARFBUZZ=ON \
    -DFT_DISABLE_BROTLI=ON
}
build_harfbuzz() {
  local s=$1 p=$2
  mkdir -p "$p/lib" "$p/include/harfbuzz"
  (cd "$s" && em++ $CFLAGS_WEB -std=c++17 -DHAVE_FREETYPE=1 -I"$DEP_freetype/include/freetype2" -c src/harfbuzz.cc \
     -o harfbuzz.o && emar rcs "$p/lib/libharfbuzz.a" harfbuzz.o)
  cp "$s"/src/hb*.h "$p/include/harfbuzz/"
}
build_re2() {
  # Debian's source leaves out the generated tables: made again, as its
  # package build does, from the Unicode data files of Debian's unicode-data.
  (cd "$1" && perl re2/make_perl_groups.pl >re2/perl_groups.cc &&
     python3 re2/make_unicode_casefold.py >re2/unicode_casefold.cc &&
     python3 re2/make_unicode_groups.py >re2/unicode_groups.cc)
  build_cmake "$1" "$2" -DRE2_BUILD_TESTING=OFF
}
build_geographiclib() {
  build_cmake "$1" "$2" -DBUILD_DOCUMENTATION=OFF -DBUILD_MANPAGES=OFF -DBUILD_BOTH_LIBS=OFF -DBUILD_SHARED_LIBS=OFF \
    -DGEOGRAPHICLIB_PRECISION=2 -DEXAMPLEDIR= -DBINDIR= -DSBINDIR= -DCMAKEDIR=lib/cmake
}
build_simdjson() {
  local s=$1 p=$2
  mkdir -p "$p/lib" "$p/include"
  (cd "$s/singleheader" && em++ $CFLAGS_WEB -std=c++17 -c simdjson.cpp -o simdjson.o && emar rcs "$p/lib/libsimdjson.a" simdjson.o)
  cp "$s/singleheader/simdjson.h" "$p/include/"
}
build_libxml2() {
  build_cmake "$1" "$2" -DLIBXML2_WITH_PYTHON=OFF -DLIBXML2_WITH_ZLIB=OFF -DLIBXML2_WITH_LZMA=OFF \
    -DLIBXML2_WITH_ICONV=OFF -DLIBXML2_WITH_ICU=OFF -DLIBXML2_WITH_TESTS=OFF \
    -DLIBXML2_WITH_PROGRAMS=OFF -DLIBXML2_WITH_HTTP=OFF -DLIBXML2_WITH_FTP=OFF -DLIBXML2_WITH_MODULES=OFF
}

build_fribidi() {
  # Its Unicode tables ship generated (lib/*.tab.i): the library's C files
  # with the configuration header made from its template, no autotools run.
  local s=$1 p=$2 ver major minor micro
  ver=$(sed -n "s/.*version *: *'\([0-9.]*\)'.*/\1/p" "$s/meson.build" | head -1)
  IFS=. read -r major minor micro <<<"$ver"
  mkdir -p "$p/lib" "$p/include/fribidi"
  (cd "$s/lib" &&
     sed -e 's/@PACKAGE@/fribidi/;s/@PACKAGE_NAME@/GNU FriBidi/;s/@PACKAGE_BUGREPORT@//' \
       -e "s/@FRIBIDI_VERSION@/$ver/;s/@FRIBIDI_MAJOR_VERSION@/$major/;s/@FRIBIDI_MINOR_VERSION@/$minor/" \
       -e "s/@FRIBIDI_MICRO_VERSION@/$micro/;s/@FRIBIDI_INTERFACE_VERSION@/4/g;s/@SIZEOF_INT@/4/" \
       -e 's/@FRIBIDI_MSVC_BUILD_PLACEHOLDER@//' fribidi-config.h.in >fribidi-config.h &&
     emcc $CFLAGS_WEB -DHAVE_STRING_H=1 -DHAVE_STDLIB_H=1 -DHAVE_STRINGIZE=1 -DFRIBIDI_LIB_STATIC -I. -c fribidi*.c &&
     emar rcs "$p/lib/libfribidi.a" ./*.o)
  cp "$s"/lib/fribidi*.h "$p/include/fribidi/"
}

# The header-only libraries, from the installed Debian headers, and stb's
# resizer compiled once (Debian's libstb is built for the machine).
build_headers() {
  local p=$1
  mkdir -p "$p/include" "$p/lib"
  cp -r /usr/include/nlohmann /usr/include/glm /usr/include/stb "$p/include/"
  printf '#define STB_IMAGE_RESIZE_IMPLEMENTATION\n#include <stb/stb_image_resize.h>\n' >"$p/stb_resize.c"
  emcc $CFLAGS_WEB -I"$p/include" -c "$p/stb_resize.c" -o "$p/stb_resize.o"
  emar rcs "$p/lib/libstb.a" "$p/stb_resize.o"
}

# name, source package, the libraries it needs first
LIBS=(zlib:zlib libspng:libspng libjpeg_turbo:libjpeg-turbo libpng:libpng1.6 freetype:freetype harfbuzz:harfbuzz
      fribidi:fribidi re2:re2 geographiclib:geographiclib simdjson:simdjson libxml2:libxml2)
# A library whose build here changed keeps its folders apart by a mark of
# the recipe (FreeType with PNG for the colour emoji).
declare -A RECIPE_OF=([freetype]=png)
OUT="$CACHE/web-deps-$EMVER.cmake"
declare -A VERSION_OF

# A library's folder: its name, Debian version (an epoch's ':' as '_': folder
# lists in CMake and the linker split at colons), its recipe's mark if any
# and the Emscripten version.
dep_dir() { local v=${VERSION_OF[$1]:-} r=${RECIPE_OF[$1]:-}; echo "$CACHE/$1-${v//:/_}${r:+-$r}-$EMVER"; }

# Versions: read from the lists the last run recorded, fetched again only
# when a library folder is missing.
versions_file="$CACHE/versions-$EMVER.txt"
if [[ -f "$versions_file" ]]; then
  while read -r n v; do VERSION_OF[$n]=$v; done <"$versions_file"
fi
need_lists=0
for entry in "${LIBS[@]}"; do
  n=${entry%%:*}
  v=${VERSION_OF[$n]:-}
  if [[ -z "$v" || ! -f "$(dep_dir "$n")/.done" ]]; then need_lists=1; fi
done
hdr_key=$(dpkg-query -W -f='${Version}' nlohmann-json3-dev libglm-dev libstb-dev 2>/dev/null | tr -c 'A-Za-z0-9.+~\n' '_' | md5sum | cut -c1-8)
HDR="$CACHE/headers-$hdr_key-$EMVER"

if ((need_lists)); then
  apt_lists
  : >"$versions_file.new"
  for entry in "${LIBS[@]}"; do
    n=${entry%%:*}; pkg=${entry#*:}
    v=$(src_version "$pkg")
    [[ -n "$v" ]] || { echo "web-deps: no source package $pkg in the lists" >&2; exit 1; }
    VERSION_OF[$n]=$v
    echo "$n $v" >>"$versions_file.new"
  done
  mv "$versions_file.new" "$versions_file"
fi


# Builds library $1 unless its folder is complete; logs to $CACHE/logs.
build_one() {
  local n=$1 pkg=$2 v=${VERSION_OF[$1]} dir
  dir=$(dep_dir "$1")
  [[ -f "$dir/.done" ]] && return 0
  local s="$CACHE/build/$n"
  local log="$CACHE/logs/$n.log"
  echo "web-deps: building $pkg $v with Emscripten $EMVER" >&2
  rm -rf "$dir"
  mkdir -p "$CACHE/build"
  # A build counts when it leaves its libraries (a step's failure inside a
  # build function does not stop the function).
  if ! { unpack_source "$pkg" "$v" "$s" && "build_$n" "$s" "$dir" && compgen -G "$dir/lib/*.a" >/dev/null; } \
      >"$log" 2>&1; then
    echo "web-deps: building $pkg failed; the end of $log:" >&2
    tail -20 "$log" >&2
    return 1
  fi
  rm -rf "$s"
  touch "$dir/.done"
}

for entry in "${LIBS[@]}"; do
  n=${entry%%:*}
  declare "DEP_$n=$(dep_dir "$n")"
done
export DEP_zlib DEP_libpng DEP_freetype

# zlib comes first (spng, libpng and freetype use it), then libpng, freetype
# before harfbuzz; the rest in parallel.
if [[ ! -f "$HDR/.done" ]]; then
  rm -rf "$HDR"
  build_headers "$HDR" >"$CACHE/logs/headers.log" 2>&1 || { tail -20 "$CACHE/logs/headers.log" >&2; exit 1; }
  touch "$HDR/.done"
fi
build_one zlib zlib || exit 1
build_one libpng libpng1.6 || exit 1
build_one freetype freetype &
p2=$!
build_one re2 re2 &
p3=$!
build_one geographiclib geographiclib &
p4=$!
build_one libspng libspng &
p5=$!
build_one libjpeg_turbo libjpeg-turbo &
p6=$!
wait $p2 || exit 1
build_one harfbuzz harfbuzz &
p7=$!
build_one simdjson simdjson &
p8=$!
build_one libxml2 libxml2 &
p9=$!
build_one fribidi fribidi &
p10=$!
status=0
for p in $p3 $p4 $p5 $p6 $p7 $p8 $p9 $p10; do wait "$p" || status=1; done
((status == 0)) || exit 1

{
  echo "# Written by scripts/web-deps.sh: the web build's libraries."
  echo "set(VESK_WEB_DEP_headers \"$HDR\")"
  for entry in "${LIBS[@]}"; do
    n=${entry%%:*}
    echo "set(VESK_WEB_DEP_$n \"$(dep_dir "$n")\")"
  done
} >"$OUT.new"
mv "$OUT.new" "$OUT"
echo "$OUT"
