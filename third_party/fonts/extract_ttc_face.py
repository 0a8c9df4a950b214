#!/usr/bin/env python3
"""Writes one face of a TrueType collection (.ttc) as a standalone .ttf.

Ruffle accepts single fonts only, and Debian ships WenQuanYi Micro Hei as a collection.
Usage: extract_ttc_face.py IN.ttc OUT.ttf [FACE]
"""
import struct
import sys


def extract(data: bytes, face: int) -> bytes:
    if data[:4] != b"ttcf":
        raise ValueError("not a TrueType collection")
    count = struct.unpack_from(">I", data, 8)[0]
    if face >= count:
        raise ValueError(f"face {face} not in collection of {count}")
    start = struct.unpack_from(">I", data, 12 + 4 * face)[0]
    version, num_tables = struct.unpack_from(">IH", data, start)
    search_range, entry_selector, range_shift = struct.unpack_from(">HHH", data, start + 6)
    records = [struct.unpack_from(">4sIII", data, start + 12 + 16 * i) for i in range(num_tables)]

    header = struct.pack(">IHHHH", version, num_tables, search_range, entry_selector, range_shift)
    offset = 12 + 16 * num_tables
    directory, body = [], []
    head_at = None
    for tag, checksum, table_offset, length in records:
        table = data[table_offset:table_offset + length]
        if tag == b"head":
            head_at = offset
        directory.append(struct.pack(">4sIII", tag, checksum, offset, length))
        padded = table + b"\0" * (-length % 4)
        body.append(padded)
        offset += len(padded)
    font = bytearray(header + b"".join(directory) + b"".join(body))

    # The whole-file checksum lives in head.checkSumAdjustment and changes with the layout.
    if head_at is not None:
        struct.pack_into(">I", font, head_at + 8, 0)
        total = sum(struct.unpack(f">{len(font) // 4}I", font)) & 0xFFFFFFFF
        struct.pack_into(">I", font, head_at + 8, (0xB1B0AFBA - total) & 0xFFFFFFFF)
    return bytes(font)


def main() -> int:
    if len(sys.argv) not in (3, 4):
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    face = int(sys.argv[3]) if len(sys.argv) == 4 else 0
    with open(sys.argv[1], "rb") as source:
        font = extract(source.read(), face)
    with open(sys.argv[2], "wb") as target:
        target.write(font)
    return 0


if __name__ == "__main__":
    sys.exit(main())
