#!/usr/bin/env bash
# The suite as a user installs it, from a tree already built: `cmake --install` into a scratch
# prefix, the files it lays out there (and nothing else), no path of the checkout in any of them,
# no absolute RUNPATH, valid desktop entries whose icons resolve at every size, manual pages that
# `man` finds through MANPATH; then each program started from the prefix with the build tree
# hidden (start-installed.sh); last the Debian package that `cpack` makes from the same rules: its
# files, its dependencies, what lintian says of it (when installed), and an install and remove by
# dpkg in a root of its own that leaves nothing behind.
#   install-test.sh BUILD_DIR SOURCE_DIR
set -uo pipefail

build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/suite-install.XXXXXX")
prefix=$scratch/prefix
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

programs=(teleskiff cinebrook prefloom)
icon_sizes=(48 128 256)

# What the install lays out, every file; the test programs and libraries of the build are not among them.
expected_files() {
  local program size
  printf '%s\n' bin/teleskiff bin/cinebrook bin/prefloom bin/defaults lib/teleskiff-suite/libforgekitrt.so \
    share/teleskiff/UserDefaults.plist share/teleskiff/VNCAuthenticationMethods.plist \
    share/teleskiff/StatusBonjour.png share/teleskiff/StatusPanelcast.png \
    share/prefloom/Made_with_Forgekit.jpeg share/prefloom/Made_with_Forgekit_depressed.jpg \
    share/prefloom/translations/de.json share/doc/teleskiff-suite/copyright \
    share/doc/teleskiff-suite/changelog.gz share/man/man1/defaults.1.gz
  for program in "${programs[@]}"; do
    echo "share/applications/$program.desktop"
    echo "share/man/man1/$program.1.gz"
    echo "share/icons/hicolor/scalable/apps/$program.svg"
    for size in "${icon_sizes[@]}"; do echo "share/icons/hicolor/${size}x${size}/apps/$program.png"; done
  done
}

# Debian's own checker: no error and no warning (its informational notes are not counted).
check_lintian() {
  if ! command -v lintian >/dev/null; then
    echo "skipped: lintian is not installed"
    return
  fi
  local report
  if report=$(lintian --no-cfg --fail-on error,warning "$1" 2>&1); then
    pass "lintian finds no error and no warning"
  else
    fail "lintian finds errors or warnings (or could not check the package):"
    grep -v 'running with root privileges' <<<"$report" | sed 's/^/    /'
  fi
}

# dpkg installs the package into a root of its own (no dependency is there, so it is told not to
# mind them) and removes it again: no file may stay, and the package must not stay known to dpkg,
# as a postrm script or a conffile would keep it ("rc").
check_install_and_remove() {
  local root=$scratch/dpkg-root
  local dpkg=(dpkg --root="$root" --log=/dev/null --force-depends --force-not-root)
  mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
  touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
  if ! output=$("${dpkg[@]}" --install "$1" 2>&1); then
    fail "dpkg --install into a scratch root (which has no shell for maintainer scripts): $(tail -n 4 <<<"$output")"
    return
  fi
  if [ ! -x "$root/usr/bin/teleskiff" ] || [ ! -f "$root/usr/lib/teleskiff-suite/libforgekitrt.so" ]; then
    fail "dpkg --install laid out no programs below $root/usr"
    return
  fi
  if ! output=$("${dpkg[@]}" --remove teleskiff-suite 2>&1); then
    fail "dpkg --remove: $(tail -n 4 <<<"$output")"
    return
  fi
  local state left
  state=$(dpkg-query --root="$root" -W -f='${db:Status-Abbrev}' teleskiff-suite 2>/dev/null)
  left=$(cd "$root" && find . -path ./var -prune -o ! -type d -print)
  if [ -n "$state" ] && [ "$state" != "un " ]; then
    fail "after dpkg --remove the package is still known to dpkg as \"$state\""
  elif [ -n "$left" ]; then
    fail "dpkg --remove left files behind: $left"
  else
    pass "dpkg installs the package and removes it without a trace (no \"rc\" state)"
  fi
}

if cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" 2>&1; then
  pass "cmake --install into $prefix"
else
  fail "cmake --install failed: $(cat "$scratch/install.log")"
  exit 1
fi

installed=$(cd "$prefix" && find . -type f -printf '%P\n' | sort)
if [ "$installed" = "$(expected_files | sort)" ]; then
  pass "the prefix holds exactly the programs, the library and their files"
else
  fail "the installed files differ from the expected ones:"
  diff <(expected_files | sort) <(echo "$installed") | sed 's/^/    /'
fi

# The build tree lies inside the checkout: no installed file names either.
if leaks=$(grep -rlF -e "$build" -e "$source" "$prefix"); then
  fail "installed files name the checkout: $leaks"
else
  pass "no installed file names $source or $build"
fi

for file in $(cd "$prefix" && find . -type f -printf '%P\n'); do
  [ "$(head -c 4 "$prefix/$file" | tr -d '\0')" = $'\x7fELF' ] || continue
  search_paths=$(readelf -d "$prefix/$file" | grep -E '\((RPATH|RUNPATH)\)')
  if grep -q '\[/' <<<"$search_paths" || grep -q ':/' <<<"$search_paths"; then
    fail "$file has an absolute library search path: $search_paths"
  fi
done
prefloom_runpath=$(readelf -d "$prefix/bin/prefloom" | grep -E '\((RPATH|RUNPATH)\)')
if [[ "$prefloom_runpath" == *"(RUNPATH)"*"[\$ORIGIN/../lib/teleskiff-suite]"* ]]; then
  pass "no absolute RUNPATH; prefloom finds its library through \$ORIGIN/../lib/teleskiff-suite"
else
  fail "prefloom's library search path is [$prefloom_runpath]"
fi

entry_failures=$failures
for program in "${programs[@]}"; do
  entry=$prefix/share/applications/$program.desktop
  [ -f "$entry" ] || continue
  if problems=$(desktop-file-validate "$entry" 2>&1) && [ -z "$problems" ]; then
    pass "desktop-file-validate accepts $program.desktop"
  else
    fail "desktop-file-validate on $program.desktop: $problems"
  fi
  exec_program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
  [ -x "$prefix/bin/$exec_program" ] || fail "$program.desktop runs \"$exec_program\", which is not in $prefix/bin"
  icon=$(sed -n 's/^Icon=//p' "$entry")
  [ -f "$prefix/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "no scalable icon \"$icon\""
  for size in "${icon_sizes[@]}"; do
    png=$prefix/share/icons/hicolor/${size}x${size}/apps/$icon.png
    if [ ! -f "$png" ]; then
      fail "$program.desktop's icon \"$icon\" is missing at ${size}x${size}"
    elif [ "$(python3 "$here/picture-facts.py" png-size "$png")" != "$size $size" ]; then
      fail "$png is $(python3 "$here/picture-facts.py" png-size "$png"), not $size x $size"
    fi
  done
done
[ "$failures" = "$entry_failures" ] && pass "each entry's Exec and Icon resolve in the prefix at every size"

# Each command's manual page, as `man` finds it with the prefix's share/man on MANPATH.
for command in "${programs[@]}" defaults; do
  if page=$(MANPATH=$prefix/share/man MANWIDTH=80 man -P cat "$command" 2>&1) \
    && grep -q "^NAME" <<<"$page" && grep -qE "^ +$command - " <<<"$page"; then
    pass "man $command shows its page from the prefix"
  else
    fail "man $command with MANPATH=$prefix/share/man: $(head -n 5 <<<"$page")"
  fi
done

# The programs, with the build tree out of sight where a mount namespace can be had.
mkdir -p "$scratch/run"
if unshare --mount --propagation private true 2>/dev/null; then
  unshare --mount --propagation private bash "$here/start-installed.sh" --hide "$prefix" "$scratch/run" "$build"
elif unshare --map-root-user --mount --propagation private true 2>/dev/null; then
  unshare --map-root-user --mount --propagation private \
    bash "$here/start-installed.sh" --hide "$prefix" "$scratch/run" "$build"
else
  bash "$here/start-installed.sh" "$prefix" "$scratch/run" "$build"
fi
failures=$((failures + $?))

# The Debian package from the same install rules: the same files below /usr, and its
# dependencies from dpkg-shlibdeps.
package=
if cpack --config "$build/CPackConfig.cmake" -B "$scratch/package" >"$scratch/cpack.log" 2>&1; then
  package=$(find "$scratch/package" -maxdepth 1 -name 'teleskiff-suite_*.deb' | head -n 1)
fi
if [ -n "$package" ]; then
  pass "cpack made $(basename "$package")"
  packaged=$(dpkg-deb -c "$package" | awk '$1 !~ /^d/ { print $6 }' | sed 's|^\./usr/||' | sort)
  if [ "$packaged" = "$installed" ]; then
    pass "the package holds the installed files below /usr"
  else
    fail "the package's files differ from the installed ones:"
    diff <(echo "$installed") <(echo "$packaged") | sed 's/^/    /'
  fi
  depends=$(dpkg-deb -f "$package" Depends)
  missing=
  for needed in libqt6widgets6 libqt6opengl6 libmpv libavformat libsecret-1 procps; do
    [[ "$depends" == *"$needed"* ]] || missing+=" $needed"
  done
  if [ -z "$missing" ]; then
    pass "the package depends on Qt, libmpv, FFmpeg, libsecret and procps"
  else
    fail "the package does not depend on$missing: $depends"
  fi
  check_lintian "$package"
  check_install_and_remove "$package"
else
  fail "cpack made no package: $(tail -n 30 "$scratch/cpack.log")"
fi

echo "install test: $failures failed check(s)"
[ "$failures" = 0 ]
