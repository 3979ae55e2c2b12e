#!/usr/bin/env bash
# Fails when a file under src/ includes a file of a higher layer. The layers, lowest first:
#   floor    app/{error,prompts,scriptedprompts,config,folders,tlsconfig}: errors, prompts, settings
#   store    store/: the database; takes paths and the key, never the application context
#   app      the rest of app/ (context, CUIT check, the main window's store, backup...)
#   subsystems, each on those before it: tables, afip, cot, import, waybill (waybill -> tables,
#            never back); a new folder sits above all of them
#   roof     app/cli.* and the main window's files in app/ui: they may include anything
# A window folder X/ui may include what X may, X itself, the windows of the subsystems below X,
# the shared widgets (widgets/) and the shared window helpers app/ui/{aspecto,errorreport,qtprompts};
# never the main window (app/ui/tfmain.h). Logic never includes a window. widgets/ stands at the
# level of tables. tools/, tests/ and bench/ are not checked.
set -euo pipefail
cd "$(dirname "$0")/../src"

subsystems=(tables afip cot import waybill)
floor=" app/error app/prompts app/scriptedprompts app/config app/folders app/tlsconfig "
uifloor=" app/ui/aspecto app/ui/errorreport app/ui/qtprompts "

# The layer of a file (without extension): a number, higher is above; "roof" for the top.
rank() {
    local f=$1 dir=${1%/*}
    case " $floor " in *" $f "*) echo 0; return ;; esac
    case " $uifloor " in *" $f "*) echo 2; return ;; esac
    case $f in
    app/cli | app/ui/*) echo roof; return ;;
    store/*) echo 1; return ;;
    app/*) echo 2; return ;;
    widgets/*) echo 10; return ;;
    esac
    dir=${dir%/ui}
    local i
    for i in "${!subsystems[@]}"; do
        [ "$dir" = "${subsystems[$i]}" ] && { echo $((10 + i)); return; }
    done
    echo 99
}

isui() { case $1 in */ui/* | widgets/*) return 0 ;; *) return 1 ;; esac; }

bad=0
while IFS= read -r file; do
    from=${file%.*}
    rf=$(rank "$from")
    [ "$rf" = roof ] && continue
    while IFS= read -r inc; do
        to=${inc%.*}
        [ -e "$inc" ] || continue # generated headers (version.h)
        [ "${to%/*}" = "${from%/*}" ] && continue
        rt=$(rank "$to")
        why=""
        if [ "$rt" = roof ]; then
            why="the main window and the command line are above every subsystem"
        elif isui "$to" && ! isui "$from"; then
            why="logic never includes a window"
        elif [ "$rt" -gt "$rf" ]; then
            why="it belongs to a higher layer"
        elif [ "$rt" -eq "$rf" ] && [ "${to%%/*}" != "${from%%/*}" ] && [ "${to%%/*}" != widgets ] &&
            [ "${from%%/*}" != widgets ] && [ "$rt" -ne 2 ]; then
            why="it belongs to another subsystem of the same layer"
        elif [ "$rt" -ge 10 ] && [ "${from%%/*}" = widgets ] && [ "${to%%/*}" != widgets ] && isui "$to"; then
            why="the shared widgets include no subsystem's windows"
        fi
        if [ -n "$why" ]; then
            echo "$file: includes $inc: $why" >&2
            bad=1
        fi
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(find . \( -name '*.cpp' -o -name '*.h' \) ! -path './tools/*' ! -name main.cpp | sed 's|^\./||' | sort)
if [ $bad -ne 0 ]; then
    echo "Move the included piece down to a layer both can reach, or the including file up (a new" >&2
    echo "top-level folder sits above every subsystem); the layers are listed in scripts/check-includes.sh." >&2
fi
exit $bad
