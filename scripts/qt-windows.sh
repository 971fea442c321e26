#!/usr/bin/env bash
# Builds Qt 6 for Windows (qtbase: Core, Gui, Widgets, the Windows platform plug-in and the Windows
# styles) with Debian's mingw-w64 compilers, from Debian's own qt6-base source of exactly the
# version of the installed host tools: the cross build runs the host's moc, rcc and uic, which
# must match it. The result is kept in a per-user cache outside the clone, one prefix per Qt
# version, architecture and recipe; a later run reuses it. Prints the prefix's path last.
#
# The build is reproducible: two builds of the same recipe and Qt version, in other folders, at
# other times, give the same DLLs. Their date is that of the Debian source (its changelog's last
# entry), whatever SOURCE_DATE_EPOCH the caller has set; the temporary build folder's name never
# reaches them.
#
#   scripts/qt-windows.sh x86_64|i686
#
# QT_WINDOWS_JOBS sets the number of parallel compile jobs (default: the number of processors).
set -euo pipefail
cd "$(dirname "$0")/.."

usage() { echo "usage: $0 x86_64|i686" >&2; exit 2; }
(($# == 1)) || usage
arch=$1
case $arch in
    x86_64 | i686) triple=$arch-w64-mingw32 ;;
    *) usage ;;
esac

scripts/install-deps.sh windows-qt >&2

version=$(dpkg-query -W -f='${Version}' qt6-base-dev-tools)
# The recipe's revision, part of the prefix's name: raised whenever a change here changes what is
# built, so that a prefix of an older recipe is never reused.
recipe=2
cache=${XDG_CACHE_HOME:-$HOME/.cache}/kestravo-example/qt6-windows
prefix=$cache/$version-r$recipe-$arch
# A prefix exists only once a build has completed: it is built elsewhere and renamed into place.
if [[ -f $prefix/lib/cmake/Qt6/Qt6Config.cmake ]]; then
    echo "Qt $version for Windows ($arch) is already built" >&2
    echo "$prefix"
    exit 0
fi

mkdir -p "$cache"
work=$(mktemp -d "$cache/.build-$version-r$recipe-$arch.XXXXXX")
log=$work/build.log
failed_log=$cache/$version-r$recipe-$arch.failed.log
# The build folder goes at the end, whatever happens; a failed build's log stays beside the cache.
finish() {
    local status=$?
    if ((status != 0)) && [[ -f $log ]]; then
        cp "$log" "$failed_log"
        echo "The build failed; its log: $failed_log" >&2
    fi
    rm -rf "$work"
}
trap finish EXIT
trap 'exit 1' INT TERM HUP

# --- Debian's source, through a private apt configuration -----------------------------------------
# deb-src entries for the system's own deb entries (one-line and deb822 formats); the system's apt
# configuration and package lists stay untouched, and apt checks the signatures as usual.
apt_dir=$work/apt
mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
: >"$apt_dir/sources.list"
for list in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [[ -f $list ]] || continue
    sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$list" >>"$apt_dir/sources.list"
done
for sources in /etc/apt/sources.list.d/*.sources; do
    [[ -f $sources ]] || continue
    sed 's/^Types:.*/Types: deb-src/' "$sources" >"$apt_dir/sources.list.d/$(basename "$sources")"
done
apt_options=(
    -o "Dir::Etc::SourceList=$apt_dir/sources.list"
    -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
    -o "Dir::State::Lists=$apt_dir/lists"
    -o "Dir::Cache=$apt_dir/cache"
    # The private folders belong to whoever runs this, not to apt's download user.
    -o "APT::Sandbox::User=$(id -un)"
)
echo "== qt6-base $version: fetching Debian's source" >&2
apt-get "${apt_options[@]}" -qq update >&2
(cd "$work" && apt-get "${apt_options[@]}" -qq source "qt6-base=$version" >"$log" 2>&1) ||
    { cat "$log" >&2; exit 1; }
source_dir=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'qt6-base-*' -print -quit)
[[ -n $source_dir ]] || { echo "apt-get source gave no qt6-base folder" >&2; exit 1; }
# The libraries' date, which the linker writes into their PE headers and rcc into their resources
# (instead of the files' times, which for Debian's patched files are the time of unpacking): the
# source's own, not the caller's build date.
SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l "$source_dir/debian/changelog" -S Timestamp)
export SOURCE_DATE_EPOCH

# --- Configure and build -------------------------------------------------------------------------

cat >"$work/toolchain.cmake" <<EOF
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR $arch)
set(CMAKE_C_COMPILER $triple-gcc-posix)
set(CMAKE_CXX_COMPILER $triple-g++-posix)
set(CMAKE_RC_COMPILER $triple-windres)
set(CMAKE_FIND_ROOT_PATH /usr/$triple)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
EOF

host_cmake_dir=$(dirname "$(dirname "$(dpkg-query -L qt6-base-dev | grep -m1 '/cmake/Qt6/Qt6Config.cmake$')")")
install_dir=$work/prefix
options=(
    -G Ninja
    -DCMAKE_TOOLCHAIN_FILE="$work/toolchain.cmake"
    -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_INSTALL_PREFIX="$install_dir"
    # Source file names that the libraries keep (in their warnings) do not name this machine's
    # temporary build folder.
    -DCMAKE_C_FLAGS="-ffile-prefix-map=$work/="
    -DCMAKE_CXX_FLAGS="-ffile-prefix-map=$work/="
    -DQT_HOST_PATH=/usr
    -DQT_HOST_PATH_CMAKE_DIR="$host_cmake_dir"
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
    -DQT_BUILD_MANUAL_TESTS=OFF -DQT_BUILD_TOOLS_WHEN_CROSSCOMPILING=OFF
    # None of the modules that the panel does not use. What remains is Core, Gui and Widgets, with
    # OpenGL and OpenGLWidgets (built whatever the OpenGL features below say), the windows and
    # minimal platform plug-ins and the Windows styles; the panel installs only what it imports.
    -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_printsupport=OFF
    -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DFEATURE_testlib=OFF -DFEATURE_vulkan=OFF
    # Nor what the panel does not use: JPEG and GIF images, Windows icon files (the program's icon
    # is a resource of its own), FreeType (Windows draws with its own font engine), Direct2D and
    # its platform plug-in, and OpenGL in widgets.
    -DFEATURE_jpeg=OFF -DFEATURE_gif=OFF -DFEATURE_ico=OFF -DFEATURE_freetype=OFF
    -DFEATURE_direct2d=OFF -DFEATURE_directwrite3=OFF -DFEATURE_openglwidgets=OFF
    # Debian's source has no wintab, which tablet events need. OpenGL stays on: the platform
    # plug-in does not compile without it.
    -DFEATURE_tabletevent=OFF
    # The bundled third-party libraries, not any that the cross compiler's folders may hold.
    -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_harfbuzz=OFF
    -DFEATURE_system_freetype=OFF -DFEATURE_system_jpeg=OFF -DFEATURE_system_png=OFF
    -DFEATURE_system_doubleconversion=OFF -DFEATURE_system_libb2=OFF
)
echo "== qt6-base $version: configuring for $triple" >&2
cmake -S "$source_dir" -B "$work/build" "${options[@]}" >>"$log" 2>&1 || { tail -n 60 "$log" >&2; exit 1; }

jobs=${QT_WINDOWS_JOBS:-$(nproc)}
echo "== qt6-base $version: building with $jobs jobs" >&2
# Ninja's [done/total] status, shown at every whole 5 percent.
set +e
cmake --build "$work/build" -j "$jobs" 2>&1 | tee -a "$log" | awk '
    match($0, /^\[[0-9]+\/[0-9]+\]/) {
        split(substr($0, 2, RLENGTH - 2), n, "/")
        step = int(n[1] * 20 / n[2])
        if (step > shown) { shown = step; printf "   %3d%%  %d of %d\n", step * 5, n[1], n[2] > "/dev/stderr"; fflush() }
    }'
status=${PIPESTATUS[0]}
set -e
((status == 0)) || { grep -m 10 -A 3 -E '^FAILED:|error:' "$log" | cut -c 1-400 >&2; exit 1; }
cmake --install "$work/build" >>"$log" 2>&1 || { tail -n 60 "$log" >&2; exit 1; }

# The prefix is relocatable; it moves into place in one rename, so that only a finished build is
# ever found there.
rm -rf "$prefix" "$failed_log"
mv "$install_dir" "$prefix"
echo "Qt $version for Windows ($arch) built; $(du -sh "$prefix" | cut -f1)" >&2
echo "$prefix"
