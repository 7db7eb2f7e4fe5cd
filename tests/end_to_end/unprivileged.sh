#!/usr/bin/env bash
# Permission refusals on the real system. Root passes every permission check, so as root the
# program runs as the unprivileged user nobody.
source "$(dirname "$0")/common.bash" "$@"
if [ "$(id -u)" = 0 ]; then
    runner=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    # Wine wants a prefix of the user's own: one in the scratch folder, whose server is ended
    # before the folder goes.
    if [[ $emulator == *wine_run.sh* ]]; then
        winePrefix=$scratch/wine-unprivileged
        mkdir "$winePrefix"
        chown 65534:65534 "$winePrefix"
        runner+=(env FIGURES_WINE_PREFIX="$winePrefix")
        trap '"${runner[@]}" "$scratch/emulator" --stop; rm -rf "$scratch"' EXIT
    fi
fi

prepare readOnlyResult
printf '1 1 \r\n#' >"$scratch/readOnlyResult/test.dat"
printf 'old' >"$scratch/readOnlyResult/test.res"
chmod 444 "$scratch/readOnlyResult/test.res"
check readOnlyResult 'Runtime error 005 at 0001:0004.\r\n' 5 old

prepare unreadablePicture
printf '1 1 \r\n#' >"$scratch/unreadablePicture/test.dat"
chmod 000 "$scratch/unreadablePicture/test.dat"
printf 'old' >"$scratch/unreadablePicture/test.res"
chmod 666 "$scratch/unreadablePicture/test.res"
check unreadablePicture 'Runtime error 005 at 0001:0003.\r\n' 5 old

prepare folderNotWritable
printf '0 0' >"$scratch/folderNotWritable/test.dat"
chmod 555 "$scratch/folderNotWritable"
check folderNotWritable 'Runtime error 005 at 0001:0004.\r\n' 5 '<missing>'

finish
