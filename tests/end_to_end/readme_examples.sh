#!/usr/bin/env bash
# Runs every row of the README's examples table and compares test.res, the printed message and
# the exit status with what the row shows.
source "$(dirname "$0")/common.bash" "$@"
readme=$(dirname "$0")/../../README.md

# Writes the bytes a cell of the table shows: SP, CR, LF, TAB and SUB name a byte, any other
# group stands for its own characters, and the groups are separated by single spaces.
bytesOf() {
    local token
    for token in $1; do
        case $token in
            SP) printf ' ' ;;
            CR) printf '\r' ;;
            LF) printf '\n' ;;
            TAB) printf '\t' ;;
            SUB) printf '\032' ;;
            *) printf '%s' "$token" ;;
        esac
    done
}

unquote() { local cell=${1#"${1%%[! ]*}"}; cell=${cell%"${cell##*[! ]}"}; cell=${cell#\`}; printf '%s' "${cell%\`}"; }

rows=0
while IFS='|' read -r _ dat res printed status _; do
    dat=$(unquote "$dat")
    [ "$dat" = test.dat ] && continue  # the heading
    rows=$((rows + 1))
    name=example$rows
    prepare "$name"
    res=$(unquote "$res")
    printed=$(unquote "$printed")
    status=$(unquote "$status")
    case $dat in
        '(none)') ;;
        '(empty)') : >"$scratch/$name/test.dat" ;;
        *) bytesOf "$dat" >"$scratch/$name/test.dat" ;;
    esac
    (cd "$scratch/$name" && ../figures >"$scratch/out" 2>"$scratch/err" </dev/null)
    actual=$?
    [ "$printed" = '(nothing)' ] && printed=''
    # The message column shows the text as it is, with its line end named.
    message=$(printf '%s' "${printed% CR LF}" | sed 's/%/%%/g')
    [ -n "$printed" ] && message="$message\\r\\n"
    case $res in
        '(none)') want='<missing>' ;;
        '(empty)') want='' ;;
        *) want=$(bytesOf "$res" | tr -d '\n') ;;
    esac
    before=$failures
    compare "$name" "$message" "$status" "$want" "$actual"
    [ "$failures" != "$before" ] && echo "  ($name is the row whose test.dat is: $dat)"
done < <(sed -n '/^<!-- examples:/,/^<!-- \/examples -->/p' "$readme" | grep -E '^\| (`|\()')

if [ "$rows" -lt 1 ]; then echo "no examples found in $readme"; failures=1; fi
echo "$rows examples run"
finish
