"""Prints what a Windows shortcut (.lnk) starts: its target's local path, then its working folder.

Usage: shortcut.py FILE.lnk
The format is Microsoft's Shell Link Binary File Format ([MS-SHLLINK]): a 76-byte header whose
flags say what follows it, in this order: an item-id list (its size in the first two bytes), link
information (beginning with its own size, and naming the local base path by its offset), then
counted strings, each present when its flag is set: name, relative path, working folder,
arguments, icon location; in UTF-16 when the header says Unicode.
"""
import struct
import sys

HAS_ID_LIST = 0x01
HAS_LINK_INFO = 0x02
STRING_FLAGS = {"name": 0x04, "relative path": 0x08, "working folder": 0x10}
IS_UNICODE = 0x80


def read(data):
    (flags,) = struct.unpack_from("<I", data, 0x14)
    offset = 0x4C
    if flags & HAS_ID_LIST:
        (size,) = struct.unpack_from("<H", data, offset)
        offset += 2 + size
    if not flags & HAS_LINK_INFO:
        raise ValueError("the shortcut has no link information")
    (info_size,) = struct.unpack_from("<I", data, offset)
    (local_base_path,) = struct.unpack_from("<I", data, offset + 16)
    start = offset + local_base_path
    target = data[start:data.index(b"\0", start)].decode("latin-1")
    offset += info_size

    strings = {}
    width = 2 if flags & IS_UNICODE else 1
    for name, flag in STRING_FLAGS.items():
        if flags & flag:
            (count,) = struct.unpack_from("<H", data, offset)
            text = data[offset + 2:offset + 2 + count * width]
            strings[name] = text.decode("utf-16-le" if width == 2 else "latin-1").rstrip("\0")
            offset += 2 + count * width
    return target, strings.get("working folder", "")


if __name__ == "__main__":
    with open(sys.argv[1], "rb") as link:
        print("\n".join(read(link.read())))
