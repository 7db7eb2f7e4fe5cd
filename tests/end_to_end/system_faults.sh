#!/usr/bin/env bash
# Faults the real system produces: directories, devices, a picture that never ends and an
# interrupt, closed standard input, and arguments (which are ignored).
source "$(dirname "$0")/common.bash" "$@"

prepare pictureIsFolder
mkdir "$scratch/pictureIsFolder/test.dat"
check pictureIsFolder 'Runtime error 005 at 0001:0003.\r\n' 5 '<missing>'

prepare resultIsFolder
printf '1 1 \r\n#' >"$scratch/resultIsFolder/test.dat"
mkdir "$scratch/resultIsFolder/test.res"
check resultIsFolder 'Runtime error 005 at 0001:0004.\r\n' 5 '<missing>'

# The full device refuses the line when it is handed over, at the line end.
prepare resultIsFullDevice
printf '1 1 \r\n#' >"$scratch/resultIsFullDevice/test.dat"
ln -s /dev/full "$scratch/resultIsFullDevice/test.res"
check resultIsFullDevice 'Runtime error 101 at 0001:000A.\r\n' 101 '<link>'

# The null device takes the line at the line end, before either file is closed.
prepare resultIsNullDevice
printf '1 1 \r\n#' >"$scratch/resultIsNullDevice/test.dat"
ln -s /dev/null "$scratch/resultIsNullDevice/test.res"
check resultIsNullDevice '' 0 '<link>'
if native && command -v strace >/dev/null; then
    (cd "$scratch/resultIsNullDevice" &&
        strace -o "$scratch/trace" -e trace=openat,write,close ../figures </dev/null >/dev/null 2>&1)
    status=$?
    [ "$status" = 0 ] || { echo "resultIsNullDevice: status $status under strace, expected 0"; failures=1; }
    # The first write or close once the picture is open; the loader's own come before it.
    first=$(sed -n '/"test.dat"/,$p' "$scratch/trace" | grep -E '^(write|close)\(' | head -n 1)
    case $first in
        'write('*'"1 1\r\n"'*) ;;
        *) echo "resultIsNullDevice: the line did not go out before the first close: $first"; failures=1 ;;
    esac
fi

# test.res the very file test.dat, through a symbolic or a hard link: creating it would truncate
# the picture, so the run stops as at a file in use, before anything is truncated.
for link in symbolic hard; do
    prepare "resultIsPicture${link^}"
    printf '1 1 \r\n#' >"$scratch/resultIsPicture${link^}/test.dat"
    (cd "$scratch/resultIsPicture${link^}" && if [ $link = symbolic ]; then ln -s test.dat test.res; else ln test.dat test.res; fi)
    if [ $link = symbolic ]; then kept='<link>'; else kept=$'1 1 \r\n#'; fi
    check "resultIsPicture${link^}" 'Runtime error 032 at 0001:0004.\r\n' 32 "$kept"
    [ "$(od -An -c "$scratch/resultIsPicture${link^}/test.dat")" = "$(printf '1 1 \r\n#' | od -An -c)" ] ||
        { echo "resultIsPicture${link^}: test.dat changed"; failures=1; }
done

# Both names leading to the null device: no file to lose, and the run completes.
prepare bothNullDevice
ln -s /dev/null "$scratch/bothNullDevice/test.dat"
ln -s /dev/null "$scratch/bothNullDevice/test.res"
check bothNullDevice '' 0 '<link>'

prepare standardInputClosed
printf '3 3 \r\n # ### # ' >"$scratch/standardInputClosed/test.dat"
(cd "$scratch/standardInputClosed" && ../figures >"$scratch/out" 2>"$scratch/err" <&-)
compare standardInputClosed '' 0 $'3 2\r' $?

prepare argumentsIgnored
printf '3 3 \r\n # ### # ' >"$scratch/argumentsIgnored/test.dat"
args=(--help -v test.dat other.res)
check argumentsIgnored '' 0 $'3 2\r'
args=()

# An interrupt while the picture is still arriving: status 255, no message, and the result file,
# already created, stays empty.
prepare interrupted
interruptWhileArriving interrupted

finish
