#!/bin/bash
# What an installation puts on a machine.
#
#   install_test.sh tree BUILD_DIR      `cmake --install` into a scratch prefix:
#                                       exactly the expected files, a valid desktop
#                                       entry, icons of their sizes, a clean manual page
#   install_test.sh package BUILD_DIR   `cpack -G DEB`: the package's contents and
#                                       dependencies; as root it is installed, run
#                                       and removed again (skipped otherwise)
set -u
mode=$1
build=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
version=$(sed -n 's/^#define FERRIX_VERSION "\(.*\)"$/\1/p' "$build/generated/ferrix_version.h")
[ -n "$version" ] || fail "no version in $build/generated/ferrix_version.h"
sizes="16 22 24 32 48 64 128 256"

# The files below a prefix (or a package's root), as paths relative to it.
expected_files() {
  printf '%s\n' bin/ferrix bin/ferrix-listing share/applications/ferrix.desktop \
    share/doc/ferrix/README.md share/ferrix/Ferrix.hlp share/icons/hicolor/scalable/apps/ferrix.svg share/man/man1/ferrix.1
  for s in $sizes; do echo "share/icons/hicolor/${s}x${s}/apps/ferrix.png"; done
}

# The checks that hold for any installed tree under PREFIX.
check_tree() {
  local prefix=$1
  diff <(expected_files | sort) <(cd "$prefix" && find . -type f | sed 's|^\./||' | sort) \
    || fail "the installed files differ from the expected ones (< expected, > installed)"
  for p in bin/ferrix bin/ferrix-listing; do [ -x "$prefix/$p" ] || fail "$p is not executable"; done

  local entry=$prefix/share/applications/ferrix.desktop
  desktop-file-validate "$entry" > "$work/validate.txt" 2>&1 || fail "desktop entry: $(cat "$work/validate.txt")"
  [ -s "$work/validate.txt" ] && fail "desktop entry: $(cat "$work/validate.txt")"
  grep -qx 'Exec=ferrix' "$entry" || fail "the desktop entry does not start ferrix"
  grep -qx 'Icon=ferrix' "$entry" || fail "the desktop entry does not name the icon ferrix"

  for s in $sizes; do
    file -b "$prefix/share/icons/hicolor/${s}x${s}/apps/ferrix.png" | grep -q "^PNG image data, $s x $s," \
      || fail "the ${s}x${s} icon is not a $s by $s PNG"
  done

  local page=$prefix/share/man/man1/ferrix.1
  groff -z -wall -man "$page" > "$work/groff.txt" 2>&1
  [ -s "$work/groff.txt" ] && fail "groff warns about the manual page: $(cat "$work/groff.txt")"
  LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" > "$work/page.txt" 2> "$work/man.txt" \
    || fail "man could not show the page: $(cat "$work/man.txt")"
  [ -s "$work/man.txt" ] && fail "man warns about the manual page: $(cat "$work/man.txt")"
  grep -q "Ferrix $version" "$work/page.txt" || fail "the manual page does not carry version $version"
  # The sections a reader looks for (the forms of the command line among them).
  for part in SYNOPSIS OPTIONS "COMMAND-LINE TRANSFER" FILES ENVIRONMENT "WITHOUT A DISPLAY" DIAGNOSTICS \
      "EXIT STATUS" "ftp://[user[:password]@]host[:port]/path" "file://host/path" "//[user" "local:path" -ascii -ask SECURITY \
      "-i ini-file" "-p profile" FERRIX_LOG XDG_CONFIG_HOME "mode 0600" CHARSET=set MLSD=0; do
    grep -qF -- "$part" "$work/page.txt" || fail "the manual page does not mention \"$part\""
  done
}

case $mode in
  tree)
    cmake --install "$build" --prefix "$work/prefix" > "$work/install.txt" 2>&1 \
      || fail "cmake --install: $(cat "$work/install.txt")"
    check_tree "$work/prefix"
    out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$work/prefix/bin/ferrix" --version 2>&1) \
      || fail "the installed ferrix --version failed: $out"
    [ "$out" = "Ferrix $version" ] || fail "the installed ferrix --version said \"$out\""
    echo "install tree: passed"
    ;;
  package)
    (cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out") > "$work/cpack.txt" 2>&1 \
      || fail "cpack: $(cat "$work/cpack.txt")"
    deb=$work/out/ferrix_${version}_amd64.deb
    [ -f "$deb" ] || fail "no package $deb: $(ls "$work/out")"
    [ "$(dpkg-deb -f "$deb" Package)" = ferrix ] || fail "the package is not named ferrix"
    [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package's version is not $version"
    depends=$(dpkg-deb -f "$deb" Depends)
    for lib in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6; do
      [[ ",$depends" == *[\ ,]"$lib "* ]] || fail "the package does not depend on $lib: $depends"
    done
    diff <(expected_files | sed 's|^|usr/|' | sort) \
         <(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./||' | sort) \
      || fail "the package's files differ from the expected ones (< expected, > packaged)"
    dpkg-deb -x "$deb" "$work/root"
    check_tree "$work/root/usr"
    echo "package contents: passed"

    if [ "$(id -u)" != 0 ]; then
      echo "SKIP: installing the package needs root (dpkg -i); run the tests as root to check it"
      exit 77
    fi
    # One installation at a time on this machine, and never over one we did not make.
    exec 9> /tmp/ferrix-package-test.lock
    flock 9
    if dpkg-query -W -f='${Status}' ferrix 2>/dev/null | grep -q "install ok installed"; then
      echo "SKIP: a ferrix package is already installed here; not replacing it"
      exit 77
    fi
    dpkg -i "$deb" > "$work/dpkg.txt" 2>&1 || { dpkg -r ferrix > /dev/null 2>&1; fail "dpkg -i: $(cat "$work/dpkg.txt")"; }
    out=$(cd / && env -u DISPLAY -u WAYLAND_DISPLAY ferrix --version 2>&1)
    status=$?
    where=$(command -v ferrix)
    listed=$(dpkg -L ferrix)
    dpkg -r ferrix > "$work/remove.txt" 2>&1 || fail "dpkg -r: $(cat "$work/remove.txt")"
    [ "$where" = /usr/bin/ferrix ] || fail "the installed ferrix is not /usr/bin/ferrix but \"$where\""
    [ "$status" = 0 ] && [ "$out" = "Ferrix $version" ] || fail "the installed ferrix --version: status $status, \"$out\""
    grep -qx /usr/share/applications/ferrix.desktop <<< "$listed" || fail "dpkg -L does not list the desktop entry"
    for f in $(expected_files); do
      [ -e "/usr/$f" ] && fail "/usr/$f is left after dpkg -r"
    done
    dpkg-query -W -f='${Status}' ferrix 2>/dev/null | grep -q "install ok installed" && fail "ferrix is still installed"
    echo "package install and removal: passed"
    ;;
  *)
    fail "unknown mode $mode"
    ;;
esac
