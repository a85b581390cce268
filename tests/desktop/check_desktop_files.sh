#!/usr/bin/env bash
# Checks of what the program gives the desktop. One check per call:
#   validate BUILD SOURCE  the desktop entry, the file type and the AppStream metadata pass their
#                          validators, and the file type database built from ours names .zelt
#   install BUILD SOURCE   an install into an empty prefix holds exactly the expected files, the
#                          launcher starts the window program there, and that finds its modules
#   package BUILD SOURCE   the Debian package builds and holds the same files under /usr, its
#                          programs and modules stripped, with the dependencies the program
#                          needs at run time, its documents, no needless maintainer scripts,
#                          and lintian finds no error or warning in it
#   release BUILD SOURCE   the README's release build (tests off) configures, and every library
#                          its targets link is one it builds or finds: none of the tests' or
#                          benchmarks' support libraries
set -euo pipefail
check=$1 build=$2 source=$3
appId=org.umbravue.Umbravue
expected="$source/tests/desktop/installed-files.txt"
windowProgram=lib/umbravue/umbravue # started by the launcher, bin/umbravue
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The sorted file list of a tree, relative to it.
filesUnder() { (cd "$1" && find . -type f -o -type l | sed 's|^\./||' | sort); }

expectSameFiles() { # <actual list file> <what>
  if ! diff -u <(sort "$expected") "$1"; then
    fail "$2 does not hold exactly the expected files"
  fi
}

# Runs a validator and fails on its status or on any error or warning it prints: some report
# errors and still end with 0. Hints and notes (appstreamcli's I: and P: lines) pass.
validatorPasses() { # <what> <validator and arguments...>
  local what=$1 output
  shift
  output=$("$@" 2>&1) || {
    echo "$output" >&2
    fail "$what"
  }
  echo "$output"
  if grep -qiE '(^|: )(error|warning)\b|^[EW]: ' <<<"$output"; then fail "$what: the validator complains"; fi
}

# The formats the program reads, as the desktop entry offers them and the AppStream metadata
# lists them: the same media types in both, and the description names today's formats.
metadataNamesTheFormats() {
  local entry=$build/desktop/$appId.desktop metainfo=$build/desktop/$appId.metainfo.xml format
  diff -u <(sed -n 's/^MimeType=//p' "$entry" | tr ';' '\n' | sed '/^$/d' | sort) \
    <(xmllint --xpath '//provides/mediatype/text()' "$metainfo" | sort) ||
    fail "the AppStream media types differ from the desktop entry's MimeType"
  for format in HEIC AVIF WebP 'JPEG XL' RAW MP4 WebM; do
    xmllint --xpath '//description/p[not(@xml:lang)]' "$metainfo" | tr -s ' \n' ' ' | grep -q "$format" ||
      fail "the AppStream description does not name $format"
  done
  # A homepage, if any, is a real site, not a documentation domain.
  if xmllint --xpath '//url[@type="homepage"]/text()' "$metainfo" 2>/dev/null |
    grep -E '//([^/]*\.)?example\.(org|com|net)(/|$)'; then
    fail "the AppStream homepage is a placeholder"
  fi
}

# Every video the program takes by its extension is offered under the type the system's MIME
# database gives that extension.
videosOffered() {
  local entry=$build/desktop/$appId.desktop extensions extension type
  extensions=$(sed -n '/VideoExtensions{/,/};/p' "$source/src/browse/VideoRecognition.h" |
    grep -o '"\.[a-z0-9]*"' | tr -d '".')
  [ -n "$extensions" ] || fail "the program's video extensions are not found"
  [ -r /usr/share/mime/globs2 ] || fail "the system's MIME database is missing"
  for extension in $extensions; do
    type=$(grep -m1 -E "^[0-9]+:[^:]+:\*\.$extension\$" /usr/share/mime/globs2 | cut -d: -f2)
    [ -n "$type" ] || fail "the system's MIME database has no type for .$extension"
    grep -qE "^MimeType=(.*;)?${type//./\\.};" "$entry" ||
      fail "the desktop entry does not offer .$extension videos ($type)"
  done
}

validate() {
  validatorPasses "desktop entry" desktop-file-validate "$build/desktop/$appId.desktop"
  grep -qx 'Exec=umbravue %F' "$build/desktop/$appId.desktop" || fail "Exec does not take files"
  grep -q '^MimeType=application/x-umbravue-zelt;' "$build/desktop/$appId.desktop" ||
    fail "desktop entry does not name the .zelt type"

  xmllint --noout --relaxng "$source/tests/desktop/shared-mime-info.rng" \
    "$source/desktop/umbravue-mime.xml" || fail "file type definition"
  validatorPasses "AppStream metadata" appstreamcli validate --no-net --pedantic "$build/desktop/$appId.metainfo.xml"
  metadataNamesTheFormats
  videosOffered

  # The database a desktop builds from our definition maps *.zelt to our type, with our icon
  # and both comments.
  mkdir -p "$work/mime/packages"
  cp "$source/desktop/umbravue-mime.xml" "$work/mime/packages/$appId.xml"
  update-mime-database "$work/mime" >/dev/null 2>&1 || fail "update-mime-database"
  grep -qx '50:application/x-umbravue-zelt:\*\.zelt' "$work/mime/globs2" || fail "glob of .zelt"
  grep -qx 'application/x-umbravue-zelt:application-x-umbravue-zelt' "$work/mime/icons" || fail "icon of .zelt"
  local made="$work/mime/application/x-umbravue-zelt.xml"
  grep -q '<comment>Encrypted photo</comment>' "$made" || fail "English comment"
  grep -q '<comment xml:lang="ru">Зашифрованное фото</comment>' "$made" || fail "Russian comment"
}

install() {
  cmake --install "$build" --prefix "$work/prefix" >/dev/null
  filesUnder "$work/prefix" >"$work/installed"
  expectSameFiles "$work/installed" "the install"
  [ -x "$work/prefix/bin/umbravue" ] && [ -x "$work/prefix/bin/umbravue-cli" ] || fail "programs not executable"
  # The launcher finds the window program relative to itself, wherever the prefix is.
  [[ "$("$work/prefix/bin/umbravue" --version)" =~ ^umbravue\ [0-9] ]] ||
    fail "the installed launcher does not start the window program"
  file "$work/prefix/share/icons/hicolor/48x48/apps/$appId.png" | grep -q 'PNG image data, 48 x 48' ||
    fail "48 px icon is not a 48 x 48 PNG"
  modulesFound "$work/prefix"
}

# The window program loads its modules on first use, from the folder its RUNPATH names relative
# to itself: every installed module must be there, and every library a module needs on the
# system. The launcher in bin/ needs the C library alone and no RUNPATH: it loads nothing else
# (a sanitizer build links the sanitizers' runtime into it).
modulesFound() { # <prefix>
  local runpath modules module count=0 program=$1/$windowProgram
  if buildForAPackage &&
    readelf -d "$1/bin/umbravue" | grep -E '\((RUNPATH|RPATH)\)|\(NEEDED\)' | grep -v '\[libc\.so\.6\]'; then
    fail "the launcher needs more than the C library"
  fi
  runpath=$(readelf -d "$program" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]$/\1/p')
  # One entry, relative to the program: no build folder, no empty entry (the current folder).
  [[ "$runpath" == '$ORIGIN/'* && "$runpath" != *:* ]] || fail "umbravue's RUNPATH is '$runpath'"
  modules=$(realpath -m "$(dirname "$program")/${runpath#\$ORIGIN/}")
  while read -r module; do
    count=$((count + 1))
    [ "$(dirname "$(realpath "$1/$module")")" = "$modules" ] || fail "$module is not in $modules"
    if ldd "$1/$module" | grep 'not found'; then fail "$module needs a missing library"; fi
  done < <(grep '/umbravue/modules/lib.*\.so$' "$expected")
  [ "$count" -gt 0 ] || fail "no modules are expected"
}

package() {
  (cd "$build" && cpack -G DEB -B "$work/package" >"$work/cpack.log") || {
    cat "$work/cpack.log" >&2
    fail "cpack"
  }
  local deb
  deb=$(find "$work/package" -maxdepth 1 -name 'umbravue_*.deb')
  [ -n "$deb" ] || fail "no package written"
  dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\.\/usr\//, "", $6); print $6 }' | sort >"$work/listed"
  expectSameFiles "$work/listed" "the package"
  # The programs and modules come stripped: no symbol table and no debug information.
  dpkg-deb -x "$deb" "$work/unpacked"
  for program in bin/umbravue bin/umbravue-cli $windowProgram $(grep '/umbravue/modules/lib.*\.so$' "$expected"); do
    if readelf -S --wide "$work/unpacked/usr/$program" | grep -qE ' \.(symtab|debug_)'; then
      fail "$program in the package is not stripped"
    fi
  done
  modulesFound "$work/unpacked/usr"
  local depends
  depends=$(dpkg-deb -f "$deb" Depends)
  echo "Depends: $depends"
  # The libraries of the modules too, though the program loads them only when first needed.
  for needed in libqt6widgets6 libqt6svg6 libjpeg62-turbo libwmf libemf2svg libgif libglib2.0 libjxl \
    fonts-urw-base35 qt6-image-formats-plugins qt6-translations-l10n; do
    [[ "$depends" == *"$needed"* ]] || fail "package does not depend on $needed"
  done
  packageDocuments "$deb" "$work/unpacked"
  if buildForAPackage; then
    lintianPasses "$deb" "$work/unpacked"
  else
    echo "lintian left out: a sanitizer, fuzzer or debug build is no build for a package"
  fi
}

# An optimised build without sanitizers, the kind the package is made from, hardened.
buildForAPackage() {
  ! grep -qE '^UMBRAVUE_(SANITIZE|FUZZ):BOOL=(ON|TRUE|1)$' "$build/CMakeCache.txt" &&
    grep -qE '^CMAKE_BUILD_TYPE:STRING=(Release|RelWithDebInfo|MinSizeRel)$' "$build/CMakeCache.txt"
}

# A maintainer, the documents of every Debian package, and no maintainer scripts: the desktop's
# own triggers take the menu entry, file type and icons, and nothing needs ldconfig.
packageDocuments() { # <deb> <unpacked>
  local maintainer doc=$2/usr/share/doc/umbravue
  maintainer=$(dpkg-deb -f "$1" Maintainer)
  [[ "$maintainer" =~ ^Umbravue\ developers\ \<[^@\>]+@[a-z0-9.-]+\.[a-z]+\>$ && "$maintainer" != *localhost* ]] ||
    fail "maintainer '$maintainer'"
  head -n1 "$doc/copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "the copyright file is not machine-readable"
  gzip -t "$doc/changelog.Debian.gz" || fail "the changelog is not gzip"
  gzip -dc "$doc/changelog.Debian.gz" | head -n1 | grep -q "^umbravue ($(dpkg-deb -f "$1" Version)) " ||
    fail "the changelog does not begin with the package's version"
  if dpkg-deb --ctrl-tarfile "$1" | tar -t | grep -E 'post|pre'; then fail "maintainer scripts in the package"; fi
}

# lintian: no error and no warning, and the programs hardened (its hardening tags are only
# informational, so they are named here). One warning does not apply: the package is not made
# for Debian's archive, so its first changelog entry closes no bug of a request to package it.
lintianPasses() { # <deb> <unpacked>
  local tags
  tags=$(lintian --display-info --suppress-tags initial-upload-closes-no-bugs "$1" 2>&1 |
    grep -v '^running with root privileges') || true
  echo "$tags"
  if grep -E '^(E|W): ' <<<"$tags"; then fail "lintian"; fi
  # lintian names a program whose memory calls the compiler could not check, even when others
  # of its calls are checked: the fortified functions it imports show the flags at work.
  local tag file
  while read -r tag file; do
    file=${file#[}
    file=${file%]}
    if [ "$tag" != hardening-no-fortify-functions ] ||
      ! nm -D "$2/$file" | grep -E ' U __[a-z_]+_chk@' | grep -qv __stack_chk_fail; then
      fail "lintian: $tag $file"
    fi
  done < <(sed -n 's/^I: umbravue: \(hardening-[a-z-]*\) /\1 /p' <<<"$tags")
}

# Configuring is enough: a library the build does not make reaches the link line as -lNAME,
# which fails only at the very end of a long build.
release() {
  cmake -S "$source" -B "$work/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    >"$work/configure.log" 2>&1 || {
    cat "$work/configure.log" >&2
    fail "the release build does not configure"
  }
  if grep -o -- '-lumbravue[A-Za-z0-9_-]*' "$work/release/build.ninja" | sort -u | grep .; then
    fail "the release build links libraries it does not build"
  fi
}

case "$check" in
validate | install | package | release) "$check" ;;
*) fail "unknown check $check" ;;
esac
