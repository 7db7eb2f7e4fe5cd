#!/usr/bin/env bash
# Every file a program creates, under each umask: test.res by figures and by figures-batch, and
# figures-explain's drawing, new and written anew over an old one. A new file takes 0666 less the
# umask; an old one keeps its mode, whatever the umask.
#   posix_created_files.sh FIGURES EXPLAIN BATCH [EMULATOR]
source "$(dirname "$0")/common.bash" "$@"

# An old file's mode that every umask but 000 would change.
OLD=606

# mode CASE FILE WANT: the file's permissions.
mode() {
    local got
    got=$(stat -c %a "$2" 2>/dev/null || echo none)
    [ "$got" = "$3" ] || fail "$1: $2 has mode $got, expected $3"
}

# Each umask and the mode of a new file under it.
for row in "000 666" "002 664" "022 644" "077 600"; do
    read -r mask new <<<"$row"
    mkdir "$mask"
    picture "$mask/figures-new" "$mask/figures-old" "$mask/batch-new" "$mask/batch-old"
    for folder in "$mask/figures-old" "$mask/batch-old"; do
        printf 'old' >"$folder/test.res"
        chmod "$OLD" "$folder/test.res"
    done
    printf 'old' >"$mask/old.svg"
    chmod "$OLD" "$mask/old.svg"
    (
        failures=0
        umask "$mask"
        for kind in new old; do
            (cd "$mask/figures-$kind" && "${figures[@]}" </dev/null)
            expectStatus "umask $mask, figures over a test.res $kind" 0 $?
        done
        "${batch[@]}" -q "$mask/batch-new" "$mask/batch-old" </dev/null 2>/dev/null
        expectStatus "umask $mask, figures-batch" 0 $?
        for kind in new old; do
            "${explain[@]}" --svg "$mask/$kind.svg" "$mask/figures-new/test.dat" >/dev/null </dev/null
            expectStatus "umask $mask, figures-explain --svg over a drawing $kind" 0 $?
        done
        exit "$failures"
    )
    failures=$((failures + $?))
    for program in figures batch; do
        mode "umask $mask, $program" "$mask/$program-new/test.res" "$new"
        mode "umask $mask, $program" "$mask/$program-old/test.res" "$OLD"
        [ "$(cat "$mask/$program-old/test.res")" = $'3 2\r' ] ||
            fail "umask $mask, $program: the old test.res was not written"
    done
    mode "umask $mask, figures-explain" "$mask/new.svg" "$new"
    mode "umask $mask, figures-explain" "$mask/old.svg" "$OLD"
    grep -q '^<svg ' "$mask/old.svg" || fail "umask $mask, figures-explain: the old drawing was not replaced"
done

finish
