#!/usr/bin/env python3
"""Expected result of an installation of a vlmpack manifest, and the check of an installed C:.

    install_check.py list MANIFEST MASK            the files the selection MASK installs
    install_check.py disks MANIFEST MASK           per disk: number of needed archives
    install_check.py tree MANIFEST MASK DRIVE_C [--drop ARCHIVE:INDEX ...]
        the tree under C:\\<base> holds exactly the expected files, with the original
        contents and the manifest's times; the Windows-directory members are in C:\\WINDOWS.
        --drop leaves members INDEX.. (from 0) of ARCHIVE out of what is expected (an archive
        whose rest was abandoned after a checksum failure).
    install_check.py whole MANIFEST MASK DRIVE_C
        after an installation that ended part way: every file under C:\\<base> is one the
        selection installs, whole and with the manifest's time (nothing cut short under a
        member's name, no temporary file left); missing ones are not counted.
    install_check.py kb MANIFEST MASK DRIVE_C [--drop ARCHIVE:INDEX ...] [--no-dirs]
                     [--cluster BYTES]
        the "Installed :" figure the installer shows: every file rounded up to whole clusters
        (an exact multiple gets one more), plus one cluster for every directory it made
        (none with --no-dirs: an installation over an earlier one makes no directory); the
        cluster is DRIVE_C's block size, or BYTES (a disk image's cluster size)
    install_check.py damage ARCHIVE INDEX
        flips the first data byte of member INDEX (from 0) of a distribution archive
    install_check.py windows ORIGINAL_DIR WINDOWS_DIR [--progman] [--autoopen-no]
                     [--bmp P] [--ico P] [--cur P] [--unchanged]
        the Windows settings files: progman.ini with the new group entry and progman.bak
        equal to the old file with its time, or untouched; wmt.ini changed in place.

An archive is installed when every bit of its mask is in MASK; bit 0 sends its members into
the Windows directory. The readme archive always installs into the base directory. Names
compare the DOS way (ignoring case); the files themselves are found on the host by a
case-insensitive walk, since the installer creates names as it spells them.
"""
import datetime
import os
import re
import sys

BASE = "velmora"
WINDOWS = "windows"


def parse_time(text, line):
    for fmt in ("%Y-%m-%dT%H:%M:%S", "%Y-%m-%d"):
        try:
            return datetime.datetime.strptime(text, fmt)
        except ValueError:
            pass
    sys.exit(f"install_check: manifest line {line}: time {text!r} is not handled here")


def split_words(line):
    """Blank-separated words; a word in double quotes may hold blanks; # starts a comment."""
    words = []
    for quoted, plain in re.findall(r'"([^"]*)"|([^\s"#]+)|#.*', line):
        if quoted or plain:
            words.append(quoted or plain)
    return words


def parse_manifest(path):
    """Archives as dicts: disk, name, number, mask, readme flag, members (dos, host, time)."""
    root = os.path.dirname(os.path.abspath(path))
    source = root
    stamp = None
    disk = 0
    archives = []
    current = None
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            words = split_words(raw)
            if not words:
                continue
            word = words[0]
            if word == "source":
                source = words[1] if words[1].startswith("/") else os.path.join(root, words[1])
            elif word == "time":
                stamp = None if words[1] == "file" else parse_time(words[1], number)
            elif word == "disk":
                disk = int(words[1])
            elif word == "readme":
                current = {"disk": disk, "name": "readme.z", "number": None, "mask": 0,
                           "readme": True, "members": []}
                archives.append(current)
            elif word == "archive":
                opts = dict(zip(words[2::2], words[3::2]))
                current = {"disk": disk, "name": words[1], "number": int(opts["number"], 0),
                           "mask": int(opts.get("mask", "0"), 0), "readme": False,
                           "members": []}
                archives.append(current)
            elif word == "member":
                host = words[1]
                rest = words[2:]
                dos = host.upper().replace("/", "\\")
                if rest and rest[0] not in ("version", "time"):
                    dos = rest.pop(0)
                member_time = stamp
                opts = dict(zip(rest[0::2], rest[1::2]))
                if "time" in opts:
                    member_time = None if opts["time"] == "file" else parse_time(opts["time"], number)
                host_path = os.path.join(source, host)
                if member_time is None:
                    member_time = datetime.datetime.fromtimestamp(int(os.stat(host_path).st_mtime))
                current["members"].append({"dos": dos, "host": host_path, "time": member_time})
    return archives


def needed(archive, mask):
    return archive["readme"] or (archive["mask"] & mask) == archive["mask"]


def expected_files(archives, mask, drops=()):
    """{(place, DOS name upper-cased): member} for place 'base' or 'windows'."""
    drop = {}
    for d in drops:
        name, index = d.rsplit(":", 1)
        drop[name.upper()] = int(index)
    files = {}
    for a in archives:
        if not needed(a, mask):
            continue
        place = "windows" if a["mask"] & 1 else "base"
        for i, m in enumerate(a["members"]):
            if a["name"].upper() in drop and i >= drop[a["name"].upper()]:
                continue
            files[(place, m["dos"].upper())] = m
    return files


def find_ci(directory, name):
    """The entry of directory whose name equals name ignoring case (an exact match wins)."""
    try:
        entries = os.listdir(directory)
    except OSError:
        return None
    if name in entries:
        return os.path.join(directory, name)
    for e in entries:
        if e.upper() == name.upper():
            return os.path.join(directory, e)
    return None


def walk(top):
    """DOS names (upper case, backslashes) of every file below top, and directories."""
    found = {}
    for dirpath, _dirs, names in os.walk(top):
        for n in names:
            full = os.path.join(dirpath, n)
            rel = os.path.relpath(full, top).replace(os.sep, "\\").upper()
            found[rel] = full
    return found


def local_time_of(path):
    return datetime.datetime.fromtimestamp(int(os.stat(path).st_mtime))


def check_file(problems, label, host, member):
    with open(host, "rb") as f:
        got = f.read()
    with open(member["host"], "rb") as f:
        want = f.read()
    if got != want:
        problems.append(f"{label}: contents differ from {member['host']} "
                        f"({len(got)} bytes, expected {len(want)})")
    t = local_time_of(host)
    if t != member["time"]:
        problems.append(f"{label}: time {t:%Y-%m-%d %H:%M:%S}, expected "
                        f"{member['time']:%Y-%m-%d %H:%M:%S}")


def cmd_tree(manifest, mask, drive_c, drops):
    archives = parse_manifest(manifest)
    files = expected_files(archives, mask, drops)
    problems = []
    base = find_ci(drive_c, BASE)
    if base is None:
        sys.exit(f"install_check: no {BASE} directory in {drive_c}")
    installed = walk(base)
    want = {name for (place, name) in files if place == "base"}
    for name in sorted(set(installed) - want):
        problems.append(f"C:\\VELMORA\\{name}: installed but not expected")
    for name in sorted(want - set(installed)):
        problems.append(f"C:\\VELMORA\\{name}: expected but missing")
    for name in sorted(want & set(installed)):
        check_file(problems, f"C:\\VELMORA\\{name}", installed[name], files[("base", name)])
    windows = find_ci(drive_c, WINDOWS)
    for (place, name), member in sorted(files.items()):
        if place != "windows":
            continue
        host = windows
        for part in name.split("\\"):
            host = find_ci(host, part) if host else None
        if host is None or not os.path.isfile(host):
            problems.append(f"C:\\WINDOWS\\{name}: expected but missing")
        else:
            check_file(problems, f"C:\\WINDOWS\\{name}", host, member)
    for p in problems:
        print(p)
    return 1 if problems else 0


def cmd_whole(manifest, mask, drive_c):
    files = expected_files(parse_manifest(manifest), mask)
    base = find_ci(drive_c, BASE)
    installed = walk(base) if base else {}
    problems = []
    for name in sorted(installed):
        if ("base", name) not in files:
            problems.append(f"C:\\VELMORA\\{name}: not a file of the selection")
        else:
            check_file(problems, f"C:\\VELMORA\\{name}", installed[name], files[("base", name)])
    for p in problems:
        print(p)
    return 1 if problems else 0


def cmd_kb(manifest, mask, drive_c, drops, no_dirs, cluster=None):
    if cluster is None:
        cluster = min(os.statvfs(drive_c).f_bsize, 32768)
    total = 0
    directories = set()
    for (place, name), member in expected_files(parse_manifest(manifest), mask, drops).items():
        size = os.path.getsize(member["host"])
        if size:
            total += size + cluster - ((size % 4096) % cluster)
        parts = name.split("\\")[:-1]
        for i in range(1, len(parts) + 1):
            directories.add((place, "\\".join(parts[:i])))
    if not no_dirs:
        total += cluster * len(directories)
    print(f" {total // 1024} Kb")
    return 0


def cmd_damage(path, index):
    with open(path, "rb") as f:
        data = bytearray(f.read())
    at = 10
    for _ in range(index):
        at += int.from_bytes(data[at + 8:at + 12], "little")
    size = int.from_bytes(data[at:at + 4], "little")
    if size in (0, 65535) or at + 16 > len(data):
        sys.exit(f"install_check: member {index} of {path} has no data")
    name_length = int.from_bytes(data[at + 16:at + 18], "little") % 50
    data[at + 22 + name_length] ^= 0xFF
    with open(path, "wb") as f:
        f.write(data)
    return 0


def cmd_windows(original, windir, opts):
    problems = []
    names = {n.upper(): os.path.join(windir, n) for n in os.listdir(windir)}
    orig_progman = os.path.join(original, "PROGMAN.INI")
    with open(orig_progman, "rb") as f:
        old = f.read()
    progman = names.get("PROGMAN.INI")
    bak = names.get("PROGMAN.BAK")
    if "PROGMAN.)(" in names:
        problems.append("progman.)( left in the Windows directory")
    if progman is None:
        problems.append("no progman.ini")
    elif os.path.basename(progman) != "PROGMAN.INI":
        problems.append(f"progman.ini is spelled {os.path.basename(progman)}, not as it was")
    elif opts["progman"]:
        with open(progman, "rb") as f:
            new = f.read()
        group = "C:\\WINDOWS\\vlm30.grp"
        lines = old.decode("latin-1").split("\r\n")
        # The new entry follows the last group entry of [Groups], numbered one higher.
        last = max(i for i, l in enumerate(lines) if l.startswith("Group"))
        top = int(lines[last][5:lines[last].index("=")])
        want = lines[:last + 1] + [f"Group{top + 1}={group}"] + lines[last + 1:]
        if new.decode("latin-1").upper() != "\r\n".join(want).upper():
            problems.append(f"progman.ini is {new!r}, expected {chr(10).join(want)!r}")
        if bak is None:
            problems.append("no progman.bak")
        else:
            with open(bak, "rb") as f:
                if f.read() != old:
                    problems.append("progman.bak differs from the old progman.ini")
            if int(os.stat(bak).st_mtime) != int(os.stat(orig_progman).st_mtime):
                problems.append(f"progman.bak time {local_time_of(bak)}, the old file's "
                                f"{local_time_of(orig_progman)}")
    else:
        with open(progman, "rb") as f:
            if f.read() != old:
                problems.append("progman.ini changed")
        if bak is not None:
            problems.append("progman.bak made")

    with open(os.path.join(original, "WMT.INI"), "rb") as f:
        want = bytearray(f.read())
    changes = []
    if opts["autoopen_no"]:
        changes.append((b"AutoOpen=", b"No "))
    for key in ("bmp", "ico", "cur"):
        if opts[key]:
            changes.append((key.upper().encode() + b"=", opts[key].encode()))
    for key, value in changes:
        at = want.find(key) + len(key)
        want[at:at + len(value)] = value
    wmt = names.get("WMT.INI")
    if "WMT.)(" in names:
        problems.append("wmt.)( left in the Windows directory")
    if wmt is None:
        problems.append("no wmt.ini")
    else:
        with open(wmt, "rb") as f:
            got = f.read()
        if got != bytes(want):
            problems.append(f"wmt.ini is {got!r}, expected {bytes(want)!r}")
    with open(os.path.join(original, "WIN.INI"), "rb") as f:
        old_win = f.read()
    with open(names["WIN.INI"], "rb") as f:
        if f.read() != old_win:
            problems.append("win.ini changed")
    if opts["unchanged"]:
        extra = sorted(set(names) - {"PROGMAN.INI", "WMT.INI", "WIN.INI"})
        if extra:
            problems.append(f"new entries in the Windows directory: {extra}")
    for p in problems:
        print(p)
    return 1 if problems else 0


def main(argv):
    if len(argv) < 2:
        sys.exit(__doc__)
    cmd = argv[1]
    if cmd == "damage":
        return cmd_damage(argv[2], int(argv[3]))
    if cmd == "whole":
        return cmd_whole(argv[2], int(argv[3], 0), argv[4])
    if cmd in ("list", "disks", "tree", "kb"):
        manifest, mask = argv[2], int(argv[3], 0)
        archives = parse_manifest(manifest)
        if cmd == "list":
            for (place, name), m in sorted(expected_files(archives, mask).items()):
                print(place, name, m["time"].strftime("%Y-%m-%dT%H:%M:%S"))
            return 0
        if cmd == "disks":
            counts = {}
            for a in archives:
                counts.setdefault(a["disk"], 0)
                if not a["readme"] and needed(a, mask):
                    counts[a["disk"]] += 1
            for d in sorted(counts):
                print(d, counts[d])
            return 0
        drops = []
        no_dirs = False
        cluster = None
        rest = argv[5:]
        while rest:
            if rest[0] == "--no-dirs" and cmd == "kb":
                no_dirs = True
                rest = rest[1:]
                continue
            if rest[0] == "--cluster" and cmd == "kb" and len(rest) >= 2:
                cluster = int(rest[1])
                rest = rest[2:]
                continue
            if rest[0] != "--drop" or len(rest) < 2:
                sys.exit(f"install_check: unknown argument {rest[0]}")
            drops.append(rest[1])
            rest = rest[2:]
        if cmd == "kb":
            return cmd_kb(manifest, mask, argv[4], drops, no_dirs, cluster)
        return cmd_tree(manifest, mask, argv[4], drops)
    if cmd == "windows":
        opts = {"progman": False, "autoopen_no": False, "bmp": None, "ico": None, "cur": None,
                "unchanged": False}
        rest = argv[4:]
        while rest:
            flag = rest.pop(0)
            if flag in ("--progman", "--autoopen-no", "--unchanged"):
                opts[flag[2:].replace("-", "_")] = True
            elif flag in ("--bmp", "--ico", "--cur"):
                opts[flag[2:]] = rest.pop(0)
            else:
                sys.exit(f"install_check: unknown argument {flag}")
        return cmd_windows(argv[2], argv[3], opts)
    sys.exit(__doc__)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
