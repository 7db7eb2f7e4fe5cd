#!/usr/bin/env python3
"""The dry runs against the real run, case by case. Each case is laid out in a scratch folder of
its own, run once with figures-batch --compare (its JSON and its text) and once with
figures-explain --json, neither of which may change anything there (names, bytes, modes, owners,
times), and then for real with figures in the same folder (a copy would lose flags such as
append-only): as root and, when the tests run as root, as the unprivileged user, under Wine too.
Each dry run must give the real run's status and message, or report the folder as one that
cannot be told without writing; each case says what the real run does, and whether the dry runs
must be able to tell it. Full file systems are small tmpfs mounts in a mount namespace of the
test's own (unshare -m), append-only files need a file system that takes the flag (the scratch
folder's, or an ext4 image on a loop device); a case the machine cannot give is said so, by
name, and not run. Also: folders that share their files, run for real and checked in the
list's order, and predicted by --compare.

    dry_run.py FIGURES EXPLAIN BATCH EMULATOR_WORDS
"""
import concurrent.futures
import json
import os
import shutil
import socket
import stat
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                                "batch"))
from checking_run import snapshot  # noqa: E402
from outputs import Programs  # noqa: E402

NOBODY = 65534
OTHER = 12345  # a user that runs nothing: another user's files

# As root the test runs in a mount namespace of its own, so that its mounts end with it.
if os.geteuid() == 0 and os.environ.get("FIGURES_DRY_RUN_NAMESPACE") != "1":
    os.environ["FIGURES_DRY_RUN_NAMESPACE"] = "1"
    os.execvp("unshare", ["unshare", "-m", "--propagation", "private", sys.executable,
                          *sys.argv])

programs = Programs(sys.argv[1:])
ROOT = os.geteuid() == 0
problems = []
not_run = []


class NotHere(Exception):
    """The machine cannot give the case: why, in words."""


def message(code, location):
    return b"Runtime error %03d at 0001:%s.\r\n" % (code & 0xFF, location.encode())


def write(path, data, mode=0o644):
    with open(path, "wb") as out:
        out.write(data)
    os.chmod(path, mode)


PICTURE = b"3 3 \r\n # ### # "  # completes with 3 2


def run(*command, cwd=None, check=True):
    done = subprocess.run(command, cwd=cwd, capture_output=True)
    if check and done.returncode != 0:
        raise NotHere(f"{' '.join(command)}: {done.stderr.decode(errors='replace').strip()}")
    return done


def mount_tmpfs(folder, options):
    if not ROOT:
        raise NotHere("no mount namespace: the tests do not run as root")
    os.makedirs(folder, exist_ok=True)
    run("mount", "-t", "tmpfs", "-o", options, "tmpfs", folder)
    os.chmod(folder, 0o777)
    mounts.append(folder)


def fill(folder, files=False):
    """Fills the file system of the folder: its blocks, or (files) its inodes."""
    number = 0
    try:
        while True:
            number += 1
            path = os.path.join(folder, f"fill{number}")
            with open(path, "wb") as out:
                if not files:
                    while True:
                        out.write(b"x" * 4096)
                        out.flush()
    except OSError:
        pass


def read_only_mount(folder):
    if not ROOT:
        raise NotHere("no mount namespace: the tests do not run as root")
    run("mount", "--bind", folder, folder)
    run("mount", "-o", "remount,bind,ro", folder)
    mounts.append(folder)


# The cases. Each lays out its folder in root (the case's own folder, 0755) and gives back the
# folder figures runs in; real: the real run's status and where it stops (None: it completes),
# "waits", or None where the system's settings decide; told: whether the dry runs must tell
# it (True), must say they cannot (False), or either (None). Each row may differ by system and
# user: a dict of "posix"/"windows" and then of "root"/"nobody", or the value itself.
def folder_of(root, mode=0o777):
    folder = os.path.join(root, "f")
    os.mkdir(folder)
    os.chmod(folder, mode)
    write(os.path.join(folder, "test.dat"), PICTURE)
    return folder


def plain(root):
    return folder_of(root)


def old_result(root):
    folder = folder_of(root)
    write(os.path.join(folder, "test.res"), b"old", 0o666)
    return folder


def read_only_result(root):
    folder = folder_of(root)
    write(os.path.join(folder, "test.res"), b"old", 0o444)
    return folder


def folder_not_writable(root):
    folder = folder_of(root)
    os.chmod(folder, 0o555)
    return folder


def link(target):
    def make(root):
        folder = folder_of(root)
        os.symlink(target, os.path.join(folder, "test.res"))
        return folder
    return make


def socket_result(root):
    folder = folder_of(root)
    server = socket.socket(socket.AF_UNIX)
    server.bind(os.path.join(folder, "test.res"))
    server.close()
    os.chmod(os.path.join(folder, "test.res"), 0o666)
    return folder


def missing_device(root):
    folder = folder_of(root)
    try:
        os.mknod(os.path.join(folder, "test.res"), 0o666 | stat.S_IFCHR, os.makedev(4000, 0))
    except OSError as error:
        raise NotHere(f"no device node can be made here: {error.strerror}")
    os.chmod(os.path.join(folder, "test.res"), 0o666)
    return folder


def fifo_result(root):
    folder = folder_of(root)
    os.mkfifo(os.path.join(folder, "test.res"), 0o666)
    os.chmod(os.path.join(folder, "test.res"), 0o666)
    return folder


def dangling(folder_mode, target_mode):
    """test.res a link to a missing file in another folder."""
    def make(root):
        folder = folder_of(root)
        target = os.path.join(root, "target")
        os.mkdir(target)
        os.chmod(target, target_mode)
        os.symlink("../target/test.res", os.path.join(folder, "test.res"))
        os.chmod(folder, folder_mode)
        return folder
    return make


def dangling_read_only_mount(root):
    folder = dangling(0o777, 0o777)(root)
    read_only_mount(folder)
    return folder


def read_only_mount_new(root):
    folder = folder_of(root)
    read_only_mount(folder)
    return folder


def append_only_result(root):
    """An append-only test.res, on the scratch folder's file system or, where that takes no such
    flag, on a small ext4 image of the case's own on a loop device."""
    folder = folder_of(root)
    write(os.path.join(folder, "test.res"), b"old", 0o666)
    if run("chattr", "+a", os.path.join(folder, "test.res"), check=False).returncode == 0:
        flagged.append(os.path.join(folder, "test.res"))
        return folder
    if not ROOT:
        raise NotHere("the scratch folder's file system takes no append-only flag (chattr +a), "
                      "and an ext4 image needs root to be mounted")
    image = os.path.join(root, "ext4.img")
    with open(image, "wb") as out:
        out.truncate(8 << 20)
    run("mkfs.ext4", "-q", "-F", image)
    folder = os.path.join(root, "g")
    os.mkdir(folder)
    run("mount", "-o", "loop", image, folder)
    mounts.append(folder)
    os.chmod(folder, 0o777)
    write(os.path.join(folder, "test.dat"), PICTURE)
    write(os.path.join(folder, "test.res"), b"old", 0o666)
    run("chattr", "+a", os.path.join(folder, "test.res"))
    flagged.append(os.path.join(folder, "test.res"))
    return folder


def on_tmpfs(result, inodes=False):
    """The folder is a small tmpfs, full: test.res none, old (holding a block) or empty."""
    def make(root):
        folder = os.path.join(root, "f")
        mount_tmpfs(folder, "size=64k,mode=0777")
        write(os.path.join(folder, "test.dat"), PICTURE)
        if result is not None:
            write(os.path.join(folder, "test.res"), result, 0o666)
        fill(folder, files=inodes)
        return folder
    return make


def on_full_tmpfs_inodes(root):
    folder = os.path.join(root, "f")
    mount_tmpfs(folder, "size=64k,nr_inodes=8,mode=0777")
    write(os.path.join(folder, "test.dat"), PICTURE)
    fill(folder, files=True)
    return folder


def shared_folder(what):
    """A sticky folder that anyone may write to, holding another user's dangling link (what:
    "link") or test.res ("file")."""
    def make(root):
        shared = os.path.join(root, "f")
        os.mkdir(shared)
        os.chmod(shared, 0o1777)
        write(os.path.join(shared, "test.dat"), PICTURE)
        result = os.path.join(shared, "test.res")
        if what == "link":
            target = os.path.join(root, "target")
            os.mkdir(target)
            os.chmod(target, 0o777)
            os.symlink("../target/test.res", result)
        else:
            write(result, b"old", 0o666)
        os.lchown(result, OTHER, OTHER)
        return shared
    return make


def folder_as_result(root):
    folder = folder_of(root)
    os.mkdir(os.path.join(folder, "test.res"))
    return folder


def both(value):
    return {"root": value, "nobody": value}


COMPLETES = (0, None)
CASES = [
    # name, make, real, told, systems
    ("a new test.res", plain, COMPLETES, True, "both"),
    ("an old test.res", old_result, COMPLETES, True, "both"),
    ("a read-only test.res", read_only_result, {"root": COMPLETES, "nobody": (5, "0004")},
     True, "both"),
    # Windows asks its access check, which a privileged user may pass.
    ("a folder that may not be written", folder_not_writable,
     {"root": COMPLETES, "nobody": (5, "0004")}, {"posix": True, "windows": None}, "both"),
    # Wine asks for the right to write test.dat before it finds the file in use.
    ("test.res a link to test.dat", link("test.dat"),
     {"posix": (32, "0004"), "windows": {"root": (32, "0004"), "nobody": (5, "0004")}}, True,
     "both"),
    ("test.res a link to the null device", link("/dev/null"), COMPLETES,
     {"posix": True, "windows": False}, "both"),
    ("test.res a link to the full device", link("/dev/full"),
     {"posix": (101, "000A"), "windows": None}, False, "both"),
    ("test.res a socket", socket_result, {"posix": (152, "0004"), "windows": (162, "0004")},
     False, "both"),
    ("test.res a device without a driver", missing_device,
     {"posix": (152, "0004"), "windows": None}, False, "both"),
    ("test.res a FIFO without a reader", fifo_result, {"posix": "waits", "windows": None}, False,
     "both"),
    ("a folder named test.res", folder_as_result, (5, "0004"), True, "both"),
    ("test.res a link to itself", link("test.res"), {"posix": (3, "0004"), "windows": None},
     {"posix": True, "windows": None}, "both"),
    ("test.res a link to a missing folder", link("missing/test.res"), (3, "0004"),
     {"posix": True, "windows": None}, "posix"),
    # A link's target is made where the link leads, whatever the link's own folder allows.
    ("a dangling link, folder 0777, target's folder 0555", dangling(0o777, 0o555),
     {"root": COMPLETES, "nobody": (5, "0004")}, True, "posix"),
    ("a dangling link, folder 0555, target's folder 0777", dangling(0o555, 0o777), COMPLETES,
     True, "posix"),
    ("a dangling link on a read-only mount, target writable", dangling_read_only_mount,
     COMPLETES, True, "posix"),
    ("a new test.res on a read-only mount", read_only_mount_new, (150, "0004"), True, "posix"),
    ("an append-only test.res", append_only_result, (5, "0004"), True, "both"),
    ("a new test.res on a full tmpfs", on_tmpfs(None), (101, "000C"),
     {"posix": True, "windows": False}, "both"),
    ("a new test.res on a tmpfs without inodes", on_full_tmpfs_inodes, (101, "0004"), True,
     "posix"),
    # The run's truncation frees the old file's blocks first: only writing tells.
    ("an old test.res on a full tmpfs", on_tmpfs(b"old" * 100), COMPLETES, False, "both"),
    ("an empty old test.res on a full tmpfs", on_tmpfs(b""), (101, "000C"),
     {"posix": True, "windows": False}, "both"),
    # The system's protections of shared folders decide (fs.protected_symlinks and
    # fs.protected_regular): the dry run cannot tell.
    ("another user's dangling link in a sticky folder", shared_folder("link"), None, False,
     "posix"),
    ("another user's test.res in a sticky folder", shared_folder("file"), None, False, "posix"),
]


def pick(value, system, user):
    """A case's value for the system and the user."""
    if isinstance(value, dict) and ("posix" in value or "windows" in value):
        value = value[system]
    if isinstance(value, dict) and ("root" in value or "nobody" in value):
        value = value[user]
    return value


def changes(before, after):
    return [path for path in sorted(set(before) | set(after)) if before.get(path) != after.get(path)]


def the_real_run(runner, folder):
    """figures in the folder: (status, stdout), or "waits" for one still running after a while."""
    started = subprocess.Popen(runner + programs.figures, cwd=folder, stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    try:
        out, _ = started.communicate(timeout=10 if programs.wine else 1)
    except subprocess.TimeoutExpired:
        started.terminate()
        try:
            started.communicate(timeout=10)
        except subprocess.TimeoutExpired:
            started.kill()
            started.communicate()
        return "waits"
    return started.returncode, out


def check_case(name, make, real, told, system, user, runner, scratch):
    what = f"{name} ({'Windows' if system == 'windows' else 'POSIX'}, {user})"
    root = os.path.join(scratch, user, name.replace(" ", "-").replace("'", ""))
    os.makedirs(root)
    os.chmod(root, 0o755)
    try:
        folder = make(root)
    except NotHere as why:
        not_run.append(f"{what}: {why}")
        return
    real = pick(real, system, user)
    told = pick(told, system, user)
    before = snapshot(root)
    batch = programs.run(runner + programs.batch + ["--compare", "--json", "."], folder)
    text = programs.run(runner + programs.batch + ["--compare", "."], folder)
    explain = programs.run(runner + programs.explain + ["--json"], folder)
    changed = changes(before, snapshot(root))
    if changed:
        problems.append(f"{what}: the dry runs changed {changed}")
    ended = the_real_run(runner, folder)
    if real is not None:
        want = "waits" if real == "waits" else (real[0], b"" if real[1] is None
                                                else message(real[0], real[1]))
        if ended != want:
            problems.append(f"{what}: figures gave {ended}, not {want}: the case is not laid out")
    try:
        # The folder's record; the summary record follows it.
        report = json.loads((batch.stdout.splitlines() or [b""])[0])
        explained = json.loads(explain.stdout)
    except ValueError:
        problems.append(f"{what}: no JSON: {batch.stdout!r} {batch.stderr!r} {explain.stdout!r} "
                        f"{explain.stderr!r}")
        return
    for form, untold, status, said in (
            ("figures-batch --compare", report.get("untold"), report["status"], report["message"]),
            ("figures-explain", explained.get("untold"), explained["status"],
             explained["message"])):
        if told is True and untold is not None:
            problems.append(f"{what}: {form} cannot tell: {untold}")
        elif told is False and untold is None:
            problems.append(f"{what}: {form} tells status {status}, where only writing can")
        if untold is None and ended != (status, (said or "").encode("latin-1")):
            problems.append(f"{what}: {form} tells status {status} and {said!r}, figures gave "
                            f"{ended}")
    # A run stopped creating test.res opened the picture and read none of it.
    if (explained["message"] or "").endswith(" at 0001:0004.\r\n"):
        header = explained["header"]["lines"]
        if header != ["not read: the run stopped at test.res before reading the picture"]:
            problems.append(f"{what}: figures-explain's header {header}")
    untold = report.get("untold") is not None
    line = b"cannot be told without writing" in text.stdout
    counted = b"1 cannot be told without writing" in text.stderr
    if line != untold or counted != untold:
        problems.append(f"{what}: the line {text.stdout!r} and summary {text.stderr!r}")
    if untold and (batch.returncode != 1 or text.returncode != 1 or explain.returncode != 1):
        problems.append(f"{what}: statuses {batch.returncode}, {text.returncode} and "
                        f"{explain.returncode} for a folder that cannot be told")
    if untold and report["same"] is not None:
        problems.append(f"{what}: same is {report['same']} for a folder that cannot be told")


def shared_files(runner, scratch, user):
    """Pairs of folders that share a file: the batch leaves each as figures run folder by folder
    in the list's order would, and --compare foretells each folder as that run finds it; the
    same folders as a tree, whose names the workers claim while the walk still adds more."""
    top = os.path.join(scratch, user, "shared")
    lists = {}
    for tree in ("batch", "tree", "alone"):
        base = os.path.join(top, tree)
        os.makedirs(base)
        names = []
        for pair in range(60):
            a, b = f"{pair:02}a", f"{pair:02}b"
            # Wine shows a Windows program a link whose target is missing as a missing file,
            # which cannot be told from another.
            how = pair % (2 if programs.wine else 4)
            # A tree lists a folder with test.dat when the walk reaches it, which may be before
            # or after another folder's run makes it: the tree has none such.
            if how == 3 and tree == "tree":
                continue
            for name, picture in ((a, b"2 5 \r\n##..#....#"), (b, PICTURE)):
                os.mkdir(os.path.join(base, name))
                os.chmod(os.path.join(base, name), 0o777)
                # Writable by the user, since another folder's run writes some of them.
                write(os.path.join(base, name, "test.dat"), picture, 0o666)
            if how == 0:  # one test.res, two names
                write(os.path.join(base, a, "test.res"), b"", 0o666)
                os.link(os.path.join(base, a, "test.res"), os.path.join(base, b, "test.res"))
            elif how == 1:  # a's result is b's picture
                os.symlink(f"../{b}/test.dat", os.path.join(base, a, "test.res"))
            elif how == 2:  # two links to one new file
                os.symlink("../common", os.path.join(base, a, "test.res"))
                os.symlink("../common", os.path.join(base, b, "test.res"))
            else:  # a's result is the picture b lacks
                os.remove(os.path.join(base, b, "test.dat"))
                os.symlink(f"../{b}/test.dat", os.path.join(base, a, "test.res"))
            names += [a, b]
        os.chmod(base, 0o777)
        lists[tree] = names
    base = os.path.join(top, "batch")
    listing = "".join(name + "\n" for name in lists["batch"]).encode()
    predicted = programs.run(runner + programs.batch + ["--compare", "--json", "-j", "8", "--from",
                                                        "-"], base, input=listing)
    plain = programs.run(runner + programs.batch + ["-q", "-j", "8", "--from", "-"], base,
                         input=listing)
    walked = os.path.join(top, "tree")
    predicted_tree = programs.run(runner + programs.batch + ["--compare", "--json", "-j", "8",
                                                             "--tree", "."], walked)
    plain_tree = programs.run(runner + programs.batch + ["-q", "-j", "8", "--tree", "."], walked)
    # The tree's names are the list's below "./", in the same order, each foretold alike.
    def reports(output, prefix):
        return [dict(report, folder=report["folder"][len(prefix):])
                for report in map(json.loads, output.splitlines()) if "folder" in report]
    if reports(predicted_tree.stdout, "./") != [report for report in reports(predicted.stdout, "")
                                                if report["folder"] in lists["tree"]]:
        problems.append(f"shared files ({user}): --compare over the tree gave "
                        f"{predicted_tree.stdout!r}, over the list {predicted.stdout!r}")
    alone = os.path.join(top, "alone")
    for name in lists["alone"]:
        folder = os.path.join(alone, name)
        before = open(os.path.join(folder, "test.res"), "rb").read() \
            if os.path.exists(os.path.join(folder, "test.res")) else None
        ended = the_real_run(runner, folder)
        after = open(os.path.join(folder, "test.res"), "rb").read()
        report = json.loads([line for line in predicted.stdout.splitlines()
                             if json.loads(line).get("folder") == name][0])
        said = (report["message"] or "").encode("latin-1")
        # What the run leaves in test.res: the bytes it wrote, or the old file when it made none.
        left = before if report["result"] is None else report["result"].encode("latin-1")
        if (report["status"], said) != ended or report["same"] != (before == after) or \
                left != after:
            problems.append(f"shared files ({user}), {name}: foretold {report}, the run gave "
                            f"{ended} and changed test.res from {before!r} to {after!r}")
    # Every file as the folders run one by one left it, each test.res read through its links.
    for ran, how, names in ((base, "the list", lists["batch"]),
                            (walked, "the tree", lists["tree"])):
        for name in names + ["common"]:
            for file in ("test.dat", "test.res") if name != "common" else ("",):
                mine = os.path.join(ran, name, file)
                theirs = os.path.join(alone, name, file)
                held = [open(path, "rb").read() if os.path.exists(path) else None
                        for path in (mine, theirs)]
                if held[0] != held[1]:
                    problems.append(f"shared files ({user}), {how}: {name}/{file} holds "
                                    f"{held[0]!r}, run folder by folder {held[1]!r}")
    for ended, how in ((plain, "the list"), (plain_tree, "the tree")):
        if ended.returncode != 0:
            problems.append(f"shared files ({user}): the batch over {how} ended with "
                            f"{ended.returncode}: {ended.stdout!r}")


mounts = []
flagged = []
scratch = tempfile.mkdtemp(prefix="figures-dry-run-")
os.chmod(scratch, 0o755)
os.umask(0o022)
system = "windows" if programs.windows else "posix"
users = [("root" if ROOT else "the caller", [])]
try:
    # The programs where the unprivileged user reaches them; Wine's launcher too, with a
    # prefix of that user's own.
    copies = os.path.join(scratch, "programs")
    os.mkdir(copies)
    os.chmod(copies, 0o755)
    for attribute in ("figures", "explain", "batch"):
        command = getattr(programs, attribute)
        copy = os.path.join(copies, os.path.basename(command[-1]))
        shutil.copyfile(command[-1], copy)
        os.chmod(copy, 0o755)
        setattr(programs, attribute, command[:-1] + [copy])
    nobody = ["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups"]
    if programs.wine:
        launcher = os.path.join(copies, "wine_run.sh")
        shutil.copyfile(programs.emulator[0], launcher)
        os.chmod(launcher, 0o755)
        for attribute in ("figures", "explain", "batch"):
            setattr(programs, attribute, [launcher] + getattr(programs, attribute)[1:])
        # Wine's server opens files too: each user's is started here, in this test's mount
        # namespace, with a prefix of its own, and ended at the end.
        for user in ("root", "nobody"):
            prefix = os.path.join(scratch, f"wine-{user}")
            os.mkdir(prefix)
            if user == "nobody":
                os.chown(prefix, NOBODY, NOBODY)
                nobody += ["env", f"FIGURES_WINE_PREFIX={prefix}"]
            else:
                users[0] = (users[0][0], ["env", f"FIGURES_WINE_PREFIX={prefix}"])
    if ROOT:
        users.append(("nobody", nobody))
    if programs.wine:
        # Both prefixes made at once, before the cases start their runs.
        preparing = [subprocess.Popen(runner + [launcher, "--prepare"], stdout=subprocess.DEVNULL,
                                      stderr=subprocess.DEVNULL) for _, runner in users]
        for started in preparing:
            started.wait()
    # The cases four at a time: under Wine a run takes most of a second.
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        for done in [pool.submit(check_case, name, make, real, told, system,
                                 user if user == "nobody" else "root", runner, scratch)
                     for user, runner in users
                     for name, make, real, told, systems in CASES
                     if systems == "both" or system == "posix"] + \
                    [pool.submit(shared_files, runner, scratch, user) for user, runner in users]:
            done.result()
finally:
    if programs.wine:
        for _, runner in users:
            subprocess.run(runner + [launcher, "--stop"], capture_output=True)
    for path in flagged:
        subprocess.run(["chattr", "-a", path], capture_output=True)
    for folder in reversed(mounts):
        subprocess.run(["umount", "-l", folder], capture_output=True)
    for top, names, _ in os.walk(scratch):
        for name in names:
            path = os.path.join(top, name)
            if not os.path.islink(path):
                os.chmod(path, 0o777)
    shutil.rmtree(scratch)

for line in not_run:
    print(f"not run: {line}")
for problem in problems:
    print(problem)
print(f"dry_run.py: {len(CASES)} cases, {len(users)} users, {len(not_run)} not run, "
      f"{len(problems)} problems")
sys.exit(1 if problems else 0)
