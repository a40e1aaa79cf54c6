#!/usr/bin/env bash
# Builds the .deb from a configured build tree and checks what a technician's machine gets.
set -euo pipefail
build=$1
source_dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The programs keep their register in the user's data folder: here, one of the check's own.
export XDG_DATA_HOME="$work/data"

desktop-file-validate "$source_dir/packaging/talvera-reader.desktop"

cpack --config "$build/CPackConfig.cmake" -B "$work/out" >/dev/null
deb=$(ls "$work"/out/talvera-reader_*.deb)
echo "package: $(basename "$deb")"

depends=$(dpkg-deb -f "$deb" Depends)
echo "depends: $depends"
for lib in libqt6core6 libqt6gui6 libqt6widgets6 libqt6serialport6 libc6 libstdc++6 \
           qt6-translations-l10n; do
    grep -q "\b$lib\b" <<<"$depends" || { echo "missing dependency: $lib"; exit 1; }
done

dpkg-deb -x "$deb" "$work/root"
contents=$(cd "$work/root" && find . -type f | sort)
echo "$contents"
expected=$'./usr/bin/talvera-cli\n./usr/bin/talvera-reader\n./usr/share/applications/talvera-reader.desktop\n./usr/share/talvera/plans/default.json\n./usr/share/talvera/plans/monthly.json'
[ "$contents" = "$expected" ] || { echo "unexpected package contents"; exit 1; }
desktop-file-validate "$work/root/usr/share/applications/talvera-reader.desktop"

# The installed program must start and stay up: timeout's 124 means it was still running.
status=0
QT_QPA_PLATFORM=offscreen timeout 3 "$work/root/usr/bin/talvera-reader" || status=$?
[ "$status" -eq 124 ] || { echo "installed program exited with $status"; exit 1; }
# The shell tool needs no display at all.
version=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$work/root/usr/bin/talvera-cli" --version)
[ "$version" = "talvera-cli $(dpkg-deb -f "$deb" Version)" ] || { echo "talvera-cli: $version"; exit 1; }
echo "package ok"
