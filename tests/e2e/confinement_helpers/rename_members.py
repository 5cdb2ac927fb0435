#!/usr/bin/env python3
"""Gives members of a distribution archive other names of the same length, header sums
mended, so that names which vlmpack build refuses can be tried against the readers:

    rename_members.py ARCHIVE OLD=NEW ...

OLD is the name as it stands, NEW the new one with Python escapes (\\x01, a backslash as \\\\);
every member named OLD is renamed. Each pair must be of equal length."""
import struct
import sys


def signed8(b):
    return b - 256 if b > 127 else b


def header_sum(size, time, name):
    # The time's remainder modulo 256 keeps the sign of the time, as C's % does.
    rem = abs(time) % 256
    if time < 0:
        rem = -rem
    total = (size & 0xFF) + rem + sum(signed8(b) for b in name)
    return total & 0xFFFFFFFF


def main(path, pairs):
    renames = {}
    for pair in pairs:
        old, new = pair.split("=", 1)
        old = old.encode("latin-1")
        new = new.encode("latin-1").decode("unicode_escape").encode("latin-1")
        if len(old) != len(new):
            sys.exit(f"rename_members: {pair!r}: the names differ in length")
        renames[old] = new
    data = bytearray(open(path, "rb").read())
    pos, done = 10, set()
    while pos + 16 <= len(data):
        size, _version, record, time = struct.unpack_from("<IIIi", data, pos)
        if size == 65535:
            break
        (length,) = struct.unpack_from("<h", data, pos + 16)
        n = length % 50
        stored = bytes(data[pos + 18 : pos + 18 + n])
        name = stored[:-1] if stored.endswith(b"\0") else stored  # the name's terminator
        if name in renames:
            new = renames[name] + stored[len(name) :]
            data[pos + 18 : pos + 18 + n] = new
            struct.pack_into("<I", data, pos + 18 + n, header_sum(size, time, new))
            done.add(name)
        if record <= 0:
            break
        pos += record
    missing = set(renames) - done
    if missing:
        sys.exit(f"rename_members: no member named {sorted(missing)}")
    open(path, "wb").write(data)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2:])
