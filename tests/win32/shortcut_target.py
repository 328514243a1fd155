"""Prints the target of a Windows shortcut (.lnk): the local path in its link information.

Usage: shortcut_target.py FILE.lnk
The format is Microsoft's Shell Link Binary File Format ([MS-SHLLINK]): a 76-byte header whose
flags say whether an item-id list follows (its size in the first two bytes) and whether link
information does; that begins with its own size, and names the local base path by its offset.
"""
import struct
import sys

HAS_ID_LIST = 0x01
HAS_LINK_INFO = 0x02


def target(data):
    (flags,) = struct.unpack_from("<I", data, 0x14)
    offset = 0x4C
    if flags & HAS_ID_LIST:
        (size,) = struct.unpack_from("<H", data, offset)
        offset += 2 + size
    if not flags & HAS_LINK_INFO:
        raise ValueError("the shortcut has no link information")
    (local_base_path,) = struct.unpack_from("<I", data, offset + 16)
    start = offset + local_base_path
    return data[start:data.index(b"\0", start)].decode("mbcs" if sys.platform == "win32" else "latin-1")


if __name__ == "__main__":
    with open(sys.argv[1], "rb") as link:
        print(target(link.read()))
