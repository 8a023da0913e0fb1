#!/bin/sh
# The Windows executable may import only DLLs that every Windows from Vista
# on ships: no D3DX runtime (ours is linked in), no mingw runtime DLL
# (libstdc++, libgcc, winpthread), no decoder or SDL DLL.
# Usage: check_dll_imports.sh OBJDUMP EXE
set -eu
objdump=$1 exe=$2
system_dlls='kernel32.dll user32.dll gdi32.dll advapi32.dll ole32.dll msvcrt.dll winmm.dll msacm32.dll d3d9.dll dsound.dll'
imports=$("$objdump" -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z')
[ -n "$imports" ] || { echo "FAIL: no imports found in $exe"; exit 1; }
bad=0
for dll in $imports; do
    case " $system_dlls " in *" $dll "*) continue ;; esac
    echo "FAIL: $exe imports $dll"
    bad=1
done
echo "imports:" $imports
exit $bad
