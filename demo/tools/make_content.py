#!/usr/bin/env python3
"""Generates the game resources of the demo content tree.

The demo game movie asks the launcher's resource service for these files; `launcher-tool
build-content` turns the folder into a content tree (resources, dictionary, check file) that
`launcher-tool serve-demo` serves. Pictures, texts, data tables, a sub-movie and an archive, of
the sizes a small game has (1 KiB to about 1 MiB). Only the standard library is used and the
output depends on nothing but this script.

usage: make_content.py OUTPUT_DIR
"""

import io
import os
import random
import struct
import sys
import zipfile
import zlib


def png(width, height, pixel):
    """An RGBA PNG whose pixel (x, y) is pixel(x, y) -> (r, g, b, a)."""
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        for x in range(width):
            raw.extend(pixel(x, y))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 6)) + chunk(b"IEND", b"")


def banner(x, y):
    return (40 + x * 180 // 600, 60 + y * 120 // 120, 140 + (x * y) % 90, 255)


def hero(x, y):
    dx, dy = x - 100, y - 100
    inside = dx * dx + dy * dy < 90 * 90
    return (230, 150 + (dx & 63), 60 + (dy & 63), 255 if inside else 0)


def icon(seed):
    def pixel(x, y):
        edge = x in (0, 47) or y in (0, 47)
        return (255, 255, 255, 255) if edge else ((seed * 37 + x * 5) % 256, (seed * 91 + y * 5) % 256, (seed * 53) % 256, 255)
    return pixel


def noise(x, y):
    # Photo-like content that compresses poorly, as real artwork does.
    h = (x * 73856093 ^ y * 19349663) & 0xFFFFFF
    return (h & 255, (h >> 8) & 255, (h >> 16) & 255, 255)


def spinner_swf():
    """A one-frame movie with a background colour: a sub-movie for the game to load."""
    bits = "{:05b}".format(15) + "".join("{:015b}".format(v) for v in (0, 4000, 0, 4000))
    bits += "0" * (-len(bits) % 8)
    rect = bytes(int(bits[i:i + 8], 2) for i in range(0, len(bits), 8))
    tags = struct.pack("<H", (9 << 6) | 3) + bytes((40, 120, 200)) + struct.pack("<H", 1 << 6) + struct.pack("<H", 0)
    body = rect + struct.pack("<HH", 24 << 8, 1) + tags
    return b"FWS" + bytes((10,)) + struct.pack("<I", 8 + len(body)) + body


def welcome_text():
    return ("欢迎来到演示游戏！\nWelcome to the demo game.\n\n"
            "This text came from the launcher's resource service: from the local cache when it was\n"
            "already there and matched the dictionary, otherwise from the content server.\n").encode("utf-8")


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    rng = random.Random(2026)
    files = {
        "pictures/banner.png": png(600, 120, banner),
        "pictures/hero.png": png(200, 200, hero),
        "pictures/backdrop.png": png(512, 512, noise),
        "texts/welcome.txt": welcome_text(),
        "movies/spinner.swf": spinner_swf(),
    }
    for n in range(1, 21):
        files["pictures/items/item%02d.png" % n] = png(48, 48, icon(n))
    for n in range(1, 6):
        files["texts/quests/quest%d.txt" % n] = ("任务 %d\nQuest %d: bring %d crystals to the keeper.\n" % (n, n, n * 3)).encode("utf-8") * 20
    for name, size in (("items", 12 * 1024), ("monsters", 96 * 1024), ("world", 700 * 1024)):
        files["data/%s.dat" % name] = bytes(rng.getrandbits(8) for _ in range(size))
    for n in range(1, 4):
        files["maps/map%d.cbp" % n] = bytes(rng.getrandbits(8) for _ in range(40 * 1024 * n))
    sounds = io.BytesIO()
    with zipfile.ZipFile(sounds, "w", zipfile.ZIP_DEFLATED) as archive:
        for n in range(1, 4):
            archive.writestr("sound%d.raw" % n, bytes(rng.getrandbits(8) for _ in range(20 * 1024)))
    files["sounds/effects.zip"] = sounds.getvalue()

    for path, data in sorted(files.items()):
        target = os.path.join(out, path)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        with open(target, "wb") as f:
            f.write(data)
    print("%d resources, %d bytes in %s" % (len(files), sum(len(d) for d in files.values()), out))


if __name__ == "__main__":
    main()
