#!/usr/bin/env bash
# What a caller's environment can do to a run: a file size limit, closed standard handles, a
# blocked or ignored interrupt key, a dangling result link, a result link to a file of another
# file system with the picture's inode number, a link to a missing device, system errors
# injected into the calls (also those whose numbers equal the program's own codes, and a failing
# close with standard input closed), interrupted and short calls, and a non-blocking standard
# output that is full for a moment.
source "$(dirname "$0")/common.bash" "$@"

picture() { printf '1 1 \r\n#' >"$scratch/$1/test.dat"; }

# A file size limit refuses the result line at the close with EFBIG, which counts as a full disk.
# The message goes through a pipe, which the limit does not touch.
prepare fileSizeLimit
picture fileSizeLimit
(cd "$scratch/fileSizeLimit" && ulimit -f 0 && exec ../figures 2>"$scratch/err" </dev/null) | cat >"$scratch/out"
compare fileSizeLimit 'Runtime error 101 at 0001:000C.\r\n' 101 '' "${PIPESTATUS[0]}"

# The limit also refuses the message itself when standard output is a regular file; the status
# still tells.
prepare fileSizeLimitOnMessage
picture fileSizeLimitOnMessage
(cd "$scratch/fileSizeLimitOnMessage" && ulimit -f 0 && exec ../figures >"$scratch/out" 2>"$scratch/err" </dev/null)
compare fileSizeLimitOnMessage '' 101 '' $?

# With standard input and output closed, the files would take their numbers and the message
# would land in test.res.
prepare closedStandardHandles
printf '3x 3' >"$scratch/closedStandardHandles/test.dat"
: >"$scratch/out"
(cd "$scratch/closedStandardHandles" && exec ../figures <&- >&- 2>"$scratch/err")
compare closedStandardHandles '' 106 '' $?

prepare allStandardHandlesClosed
printf '3 3 \r\n # ### # ' >"$scratch/allStandardHandlesClosed/test.dat"
: >"$scratch/err"
(cd "$scratch/allStandardHandlesClosed" && exec ../figures <&- >&- 2>&-)
compare allStandardHandlesClosed '' 0 $'3 2\r' $?

# The only missing entry on the way to a file being created is a folder.
prepare danglingResultLink
picture danglingResultLink
ln -s missing/test.res "$scratch/danglingResultLink/test.res"
check danglingResultLink 'Runtime error 003 at 0001:0004.\r\n' 3 '<link>'

# test.res a link to a file of another file system with test.dat's inode number: a file of its
# own, which the run writes. Two fresh tmpfs mounts, in a mount namespace of the case's own,
# number their files alike; the file written and the picture are copied out of the namespace,
# since its mounts end with it.
prepare resultOnOtherFileSystem
otherFileSystem() {
    cd "$scratch/resultOnOtherFileSystem" && mkdir picture result &&
        mount -t tmpfs -o size=64k tmpfs picture && mount -t tmpfs -o size=64k tmpfs result || return 1
    printf '1 1 \r\n#' >picture/test.dat
    local number twin
    number=$(stat -c %i picture/test.dat)
    for twin in $(seq 100); do
        : >"result/$twin"
        [ "$(stat -c %i "result/$twin")" = "$number" ] && break
    done
    [ "$(stat -c %i "result/$twin")" = "$number" ] || { echo "no file of inode number $number"; return 1; }
    ln -s "../result/$twin" picture/test.res
    (cd picture && exec "$scratch/figures" >"$scratch/out" 2>"$scratch/err" </dev/null)
    echo $? >"$scratch/status"
    cp "result/$twin" test.res && cp picture/test.dat picture.after
}
if [ "$(id -u)" = 0 ]; then mount_as=(unshare -m); else mount_as=(unshare -rm); fi
if "${mount_as[@]}" env scratch="$scratch" bash -c "$(declare -f otherFileSystem); otherFileSystem"; then
    compare resultOnOtherFileSystem '' 0 $'1 1\r' "$(cat "$scratch/status")"
    [ "$(cat "$scratch/resultOnOtherFileSystem/picture.after")" = $'1 1 \r\n#' ] ||
        { echo "resultOnOtherFileSystem: test.dat changed"; failures=1; }
else
    echo "resultOnOtherFileSystem: two tmpfs mounts could not be made (unshare -m as root or unshare -rm)"
    failures=1
fi

# A link to a device that the system does not have is a drive not ready.
missingDevice pictureMissingDevice 'Runtime error 152 at 0001:0003.\r\n' 152

# The interrupt key, blocked by the parent before the program started, while the header is
# still arriving through a FIFO.
prepare blockedInterrupt
runner=(perl -MPOSIX -e 'sigprocmask(SIG_BLOCK, POSIX::SigSet->new(SIGINT)) or die; exec @ARGV')
interruptWhileArriving blockedInterrupt

# The interrupt key, ignored by the parent (as a shell does for a command it starts in the
# background) and so ignored when the program starts: the program takes it back.
prepare ignoredInterrupt
runner=(perl -e '$SIG{INT} = "IGNORE"; exec @ARGV or die')
interruptWhileArriving ignoredInterrupt
runner=()

# A caller's non-blocking pipe as standard output, full when the message comes: the message
# waits until the pipe is drained and arrives whole.
prepare nonBlockingFullOutput
(cd "$scratch/nonBlockingFullOutput" && perl -MFcntl -MPOSIX=:sys_wait_h -e '
    pipe(my $in, my $out) or die;
    fcntl($out, F_SETFL, fcntl($out, F_GETFL, 0) | O_NONBLOCK) or die;
    my $filled = 0;
    while (1) { my $n = syswrite($out, "x" x 4096); last unless defined $n; $filled += $n }
    my $pid = fork();
    if ($pid == 0) { close($in); open(STDOUT, ">&", $out) or die; exec("../figures") or die }
    close($out);
    select(undef, undef, undef, 0.3);
    local $/; my $all = <$in>;
    waitpid($pid, 0);
    print STDERR "filler lost\n" unless substr($all, 0, $filled) eq "x" x $filled;
    syswrite(STDOUT, substr($all, $filled));
    exit(WEXITSTATUS($?));
' >"$scratch/out" 2>"$scratch/err" </dev/null)
compare nonBlockingFullOutput 'Runtime error 002 at 0001:0003.\r\n' 2 '<missing>' $?

if command -v strace >/dev/null; then
    # tracedCheck CASE PATH INJECTIONS MESSAGE STATUS RESULT: check under strace, with the
    # injections (separated by spaces) made only into the calls on PATH, a file of the case's
    # folder. strace names the path it resolved on standard error, which is left out.
    tracedCheck() {
        local injections=()
        for injection in $3; do injections+=(-e "inject=$injection"); done
        (cd "$scratch/$1" && strace -qq -o "$scratch/trace" -P "$2" "${injections[@]}" ../figures \
            >"$scratch/out" 2>"$scratch/err" </dev/null)
        local status=$?
        sed -i '/^strace: Requested path/d' "$scratch/err"
        compare "$1" "$4" "$5" "$6" "$status"
    }

    # System errors in reading test.dat: a listed one, ones whose numbers are the program's own
    # codes (ECONNRESET is 104, ENETUNREACH 101, ESRCH 3 on Linux), and one passed through.
    for row in EIO:162 ECONNRESET:162 ENETUNREACH:162 ESRCH:162 EOVERFLOW:75 ENOSPC:101; do
        error=${row%%:*}
        code=${row#*:}
        prepare "readFails$error"
        picture "readFails$error"
        tracedCheck "readFails$error" test.dat "read:error=$error" \
            "Runtime error $(printf %03d "$code") at 0001:0005.\\r\\n" "$code" ''
    done

    # With standard input closed, test.dat must not take its number, since a standard handle
    # is never released: its failing close must still be made and stop the run. The program
    # alone has standard input closed, so that none of strace's own files takes its number.
    prepare closedInputFailingClose
    picture closedInputFailingClose
    (cd "$scratch/closedInputFailingClose" &&
        strace -qq -o "$scratch/trace" -P test.dat -e inject=close:error=EIO \
            sh -c 'exec ../figures <&-' >"$scratch/out" 2>"$scratch/err" </dev/null)
    status=$?
    sed -i '/^strace: Requested path/d' "$scratch/err"
    compare closedInputFailingClose 'Runtime error 162 at 0001:000B.\r\n' 162 '' "$status"

    # Interrupted calls are made again: the run completes as if nothing had happened.
    prepare interruptedPictureCalls
    picture interruptedPictureCalls
    tracedCheck interruptedPictureCalls test.dat openat,read,close:error=EINTR:when=1 '' 0 $'1 1\r'
    injected=$(grep -c INJECTED "$scratch/trace")
    [ "$injected" = 3 ] || { echo "interruptedPictureCalls: $injected calls interrupted, not 3"; failures=1; }

    prepare interruptedResultCalls
    picture interruptedResultCalls
    : >"$scratch/interruptedResultCalls/test.res"
    tracedCheck interruptedResultCalls test.res openat,write,close:error=EINTR:when=1 '' 0 $'1 1\r'
    injected=$(grep -c INJECTED "$scratch/trace")
    [ "$injected" = 3 ] || { echo "interruptedResultCalls: $injected calls interrupted, not 3"; failures=1; }

    # The message's own writes: interrupted, it is written again; cut short, the rest follows
    # (the injected short write stores nothing, so the first five bytes are missing).
    prepare interruptedMessage
    runner=(strace -qq -o "$scratch/trace" -e trace=write -e inject=write:error=EINTR:when=1)
    check interruptedMessage 'Runtime error 002 at 0001:0003.\r\n' 2 '<missing>'

    prepare shortMessageWrite
    runner=(strace -qq -o "$scratch/trace" -e trace=write -e inject=write:retval=5:when=1)
    check shortMessageWrite 'me error 002 at 0001:0003.\r\n' 2 '<missing>'
    runner=()
fi

finish
