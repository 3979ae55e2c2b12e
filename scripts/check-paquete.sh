#!/usr/bin/env bash
# Builds the Debian package from a build folder (cpack -G DEB) and checks it: its name, the files
# it installs, the packages it depends on, and that the program it installs starts from /usr/bin
# with its read-only files in /usr/share/tolvex/ (extracted, not installed).
# Usage: scripts/check-paquete.sh BUILD_FOLDER
set -euo pipefail
build=$(cd "${1:?carpeta de compilación}" && pwd)
version=$(sed -n 's/^#define TOLVEX_VERSION "\(.*\)"/\1/p' "$build/src/generated/version.h")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FALLA: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log" >&2; fail "cpack"; }
deb="$work/out/tolvex_${version}_amd64.deb"
[ -f "$deb" ] || fail "no se generó $(basename "$deb"): $(ls "$work/out")"

# Exactly these files, nothing of the build or the tests.
dpkg-deb -c "$deb" >"$work/listing"
awk '$1 !~ /^d/ {print $6}' "$work/listing" | LC_ALL=C sort >"$work/files"
cat >"$work/expected" <<LIST
./usr/bin/tolvex
./usr/share/applications/tolvex.desktop
./usr/share/icons/hicolor/scalable/apps/tolvex.svg
./usr/share/tolvex/ManualUsuario4.paginas
./usr/share/tolvex/ManualUsuario4.pdf
./usr/share/tolvex/localidades.mdb
LIST
diff -u "$work/expected" "$work/files" || fail "lista de archivos"
grep ' ./usr/bin/tolvex$' "$work/listing" | grep -q '^-rwxr-xr-x' || fail "usr/bin/tolvex no es ejecutable"

[ "$(dpkg-deb -f "$deb" Package)" = tolvex ] || fail "nombre del paquete"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "versión del paquete"
[ "$(dpkg-deb -f "$deb" Architecture)" = amd64 ] || fail "arquitectura"
depends=$(dpkg-deb -f "$deb" Depends)
for p in libqt6core6 libqt6gui6 libqt6widgets6 libqt6network6 libsqlcipher0 \
         libzbar0 libpoppler-cpp0v5 libqpdf29 libzip4 libxlsxwriter4 fonts-liberation2; do
    echo "$depends" | tr ',' '\n' | sed 's/^ *//; s/ .*//' | grep -qx "$p" || fail "falta la dependencia $p en: $depends"
done
# Every dependency is a real Debian package.
for p in $(echo "$depends" | tr ',' '\n' | sed 's/^ *//; s/ .*//'); do
    dpkg-query -W "$p" >/dev/null 2>&1 || fail "dependencia desconocida $p"
done

# The desktop entry starts the installed program with its icon.
dpkg-deb -x "$deb" "$work/root"
entry="$work/root/usr/share/applications/tolvex.desktop"
grep -qx 'Exec=tolvex' "$entry" && grep -qx 'Icon=tolvex' "$entry" && grep -qx 'Type=Application' "$entry" ||
    fail "entrada de escritorio"
if command -v desktop-file-validate >/dev/null; then desktop-file-validate "$entry" || fail "desktop-file-validate"; fi

# The installed layout works: the program finds localidades.mdb in ../share/tolvex/.
"$work/root/usr/bin/tolvex" --version | grep -qx "$version" || fail "tolvex --version"
out=$(env -u TOLVEX_DATABASE_PASSWORD TOLVEX_DATA_DIR="$work/datos" XDG_CONFIG_HOME="$work/config" \
      TOLVEX_SEGURIDAD_LLAVERO=no QT_QPA_PLATFORM=offscreen \
      "$work/root/usr/bin/tolvex" --init 2>"$work/init.err") || fail "tolvex --init instalado: $(cat "$work/init.err")"
echo "$out" | grep -q 'Versión del esquema: 20210315' || fail "tolvex --init: $out"
echo "Paquete correcto: $(basename "$deb")"
