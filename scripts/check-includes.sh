#!/usr/bin/env bash
# Fails when a file under src/ includes a file of a folder that stands above its own. The folders,
# lowest first (the same order as SUBSYSTEMS in src/CMakeLists.txt):
#   base      errors, prompts, settings, folders, TLS settings, the run's context, the error report
#   store     the database; takes paths and the key, never the run's context
#   tables    reference tables, holders' and parties' lists, the grid's model, the CUIT check
#   widgets   the windows several subsystems share (grid, look-up lists, small add dialogs)
#   afip      access to the agency: ticket (WSAA, TRA, signature), SOAP, SNTP, certificates, holders
#   ctg       the CTG service and its administrator
#   cot       the province's COT
#   import    the blank waybill import
#   waybill   the paper waybill: editor, issuing, printing, travelling documents
#   cpe       the electronic waybill
#   system    backup and restore, updates, manual, the system window
#   shell     the command line dispatcher, the main window and its openers, main()
# A folder's windows (X/ui) stand just above X and below the next folder: they include X, what X
# may, and the windows of the folders below (base/ui, widgets, ...). Logic never includes a window.
# tools/, tests/, bench/ and the program's entry (shell/main.cpp) are not checked.
set -euo pipefail
cd "$(dirname "$0")/../src"

order=(base store tables afip ctg cot import waybill cpe system shell)

# The place of a file's folder: three steps a folder X of the order (X, then widgets/ after
# tables, then X/ui).
rank() {
    local dir=${1%/*} step=0 i
    case $dir in
    widgets) dir=tables step=1 ;;
    */ui) dir=${dir%/ui} step=2 ;;
    esac
    for i in "${!order[@]}"; do
        [ "$dir" = "${order[$i]}" ] && { echo $((3 * i + step)); return; }
    done
    echo "unknown"
}

isui() { case $1 in */ui/* | widgets/*) return 0 ;; *) return 1 ;; esac; }

bad=0
while IFS= read -r file; do
    rf=$(rank "$file")
    if [ "$rf" = unknown ]; then
        echo "$file: its folder is not in the order of scripts/check-includes.sh" >&2
        bad=1
        continue
    fi
    while IFS= read -r inc; do
        [ -e "$inc" ] || continue # generated headers (version.h)
        rt=$(rank "$inc")
        why=""
        if [ "$rt" = unknown ]; then
            why="its folder is not in the order"
        elif isui "$inc" && ! isui "$file"; then
            why="logic never includes a window"
        elif [ "$rt" -gt "$rf" ]; then
            why="its folder stands above ${file%/*}"
        fi
        if [ -n "$why" ]; then
            echo "$file: includes $inc: $why" >&2
            bad=1
        fi
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(find . \( -name '*.cpp' -o -name '*.h' \) ! -path './tools/*' ! -path ./shell/main.cpp | sed 's|^\./||' | sort)
if [ $bad -ne 0 ]; then
    echo "Move the included piece down to a folder both can reach, or the including file up; the" >&2
    echo "order of the folders is listed in scripts/check-includes.sh." >&2
fi
exit $bad
