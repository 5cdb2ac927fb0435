#!/usr/bin/env python3
"""Checks of disk images that the installer wrote, for the end-to-end tests.

    image_check.py dosbox-conf IMAGE GEOMETRY TREE OUT_DIR
        a DOSBox configuration (on standard output) whose autoexec mounts IMAGE as the hard
        disk C: (GEOMETRY as imgmount -size takes it), OUT_DIR as D:, and for every directory
        of the host tree TREE (the image's files as mtools copied them out) writes DOSBox's
        DIR listing of it to D:\\Ln.TXT and copies its files to D:\\OUT\\..., then exits.
    image_check.py dosbox-compare TREE OUT_DIR
        DOSBox's listings and copies against TREE: the same names and sizes in every
        directory, the same bytes in every file. Differences are printed; status 1.
"""
import os
import sys


def host_tree(tree):
    """Directories (relative, '' for the root) and their files: name -> size."""
    dirs = {}
    for here, subdirs, files in os.walk(tree):
        rel = os.path.relpath(here, tree)
        rel = "" if rel == "." else rel
        dirs[rel] = {f.upper(): os.path.getsize(os.path.join(here, f)) for f in files}
        for d in subdirs:
            dirs[rel][d.upper()] = None
        subdirs.sort()
    return dirs


def dos_path(rel):
    return "\\" + rel.replace("/", "\\") if rel else "\\"


def cmd_dosbox_conf(image, geometry, tree, out_dir):
    dirs = sorted(host_tree(tree))
    lines = [
        "[sdl]", "output=surface", "[dosbox]", "memsize=16", "[cpu]", "cycles=max",
        "[mixer]", "nosound=true", "[speaker]", "pcspeaker=false", "tandy=off",
        "[midi]", "mpu401=none", "mididevice=none", "[autoexec]",
        f'imgmount c "{image}" -size {geometry} -t hdd',
        f'mount d "{out_dir}"',
        "md d:\\OUT",
    ]
    for n, rel in enumerate(dirs):
        path = dos_path(rel)
        if rel:
            lines.append(f"md d:\\OUT{path}")
        lines.append(f"dir c:{path} > d:\\L{n}.TXT")
        lines.append(f"copy c:{path.rstrip(chr(92))}\\*.* d:\\OUT{path.rstrip(chr(92))} > d:\\C{n}.TXT")
    lines.append("exit")
    print("\r\n".join(lines))


def parse_listing(text):
    """Entries of a DOSBox DIR listing: NAME.EXT -> size, or None for a directory."""
    entries = {}
    for line in text.splitlines():
        if len(line) < 14 or line.startswith(" ") or line.startswith("Directory of"):
            continue
        name, ext = line[0:8].strip(), line[9:12].strip()
        rest = line[12:].split()
        if not name or name in (".", "..") or not rest:
            continue
        full = f"{name}.{ext}" if ext else name
        entries[full] = None if rest[0] == "<DIR>" else int(rest[0].replace(",", ""))
    return entries


def cmd_dosbox_compare(tree, out_dir):
    dirs = host_tree(tree)
    bad = 0
    for n, rel in enumerate(sorted(dirs)):
        listing = os.path.join(out_dir, f"L{n}.TXT")
        if not os.path.exists(listing):
            print(f"DOSBox listed nothing of {dos_path(rel)}")
            bad = 1
            continue
        seen = parse_listing(open(listing, encoding="cp437").read())
        if seen != dirs[rel]:
            print(f"{dos_path(rel)}: DOSBox lists {sorted(seen.items(), key=str)}, "
                  f"mtools {sorted(dirs[rel].items(), key=str)}")
            bad = 1
        for name, size in dirs[rel].items():
            if size is None:
                continue
            mine = os.path.join(tree, rel, next(f for f in os.listdir(os.path.join(tree, rel))
                                                if f.upper() == name))
            copied_dir = os.path.join(out_dir, "OUT", rel)
            found = [f for f in os.listdir(copied_dir) if f.upper() == name] \
                if os.path.isdir(copied_dir) else []
            if not found:
                print(f"DOSBox copied no {dos_path(os.path.join(rel, name))}")
                bad = 1
                continue
            if open(mine, "rb").read() != open(os.path.join(copied_dir, found[0]), "rb").read():
                print(f"DOSBox read other bytes of {dos_path(os.path.join(rel, name))}")
                bad = 1
    return bad


def main(argv):
    if len(argv) >= 2 and argv[1] == "dosbox-conf" and len(argv) == 6:
        cmd_dosbox_conf(*argv[2:])
        return 0
    if len(argv) >= 2 and argv[1] == "dosbox-compare" and len(argv) == 4:
        return cmd_dosbox_compare(argv[2], argv[3])
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
