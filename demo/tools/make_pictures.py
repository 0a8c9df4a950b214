#!/usr/bin/env python3
"""Draws the skin pictures of the demo package (demo/package/config/*.png).

Only the Python standard library is used: pixels are drawn into RGBA buffers and written as
PNG files with zlib and struct. The output depends on nothing but this script, so running it
again gives the same files. Geometry matches demo/package/config/cg.txt.

usage: make_pictures.py [OUTPUT_DIR]   (default: the demo package's config folder)
"""

import math
import os
import struct
import sys
import zlib


class Canvas:
    def __init__(self, width, height, color=(0, 0, 0, 0)):
        self.width = width
        self.height = height
        self.pixels = [list(color) for _ in range(width * height)]

    def blend(self, x, y, color, coverage=1.0):
        """Draws color over the pixel with the given coverage (source-over compositing)."""
        if not (0 <= x < self.width and 0 <= y < self.height):
            return
        r, g, b, a = color
        sa = a / 255.0 * coverage
        if sa <= 0:
            return
        dst = self.pixels[y * self.width + x]
        da = dst[3] / 255.0
        oa = sa + da * (1 - sa)
        for i, c in enumerate((r, g, b)):
            dst[i] = int(round((c * sa + dst[i] * da * (1 - sa)) / oa)) if oa > 0 else 0
        dst[3] = int(round(oa * 255))

    def fill(self, x0, y0, w, h, color):
        for y in range(y0, y0 + h):
            for x in range(x0, x0 + w):
                self.blend(x, y, color)

    def gradient(self, x0, y0, w, h, top, bottom):
        for y in range(y0, y0 + h):
            t = (y - y0) / max(1, h - 1)
            color = tuple(int(round(top[i] + (bottom[i] - top[i]) * t)) for i in range(4))
            for x in range(x0, x0 + w):
                self.blend(x, y, color)

    def rounded(self, x0, y0, w, h, radius, color, bottom=None):
        """A rounded rectangle with anti-aliased corners; a vertical gradient when bottom is given."""
        for y in range(y0, y0 + h):
            t = (y - y0) / max(1, h - 1)
            row = color if bottom is None else tuple(int(round(color[i] + (bottom[i] - color[i]) * t)) for i in range(4))
            for x in range(x0, x0 + w):
                cx = min(max(x + 0.5, x0 + radius), x0 + w - radius)
                cy = min(max(y + 0.5, y0 + radius), y0 + h - radius)
                distance = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
                coverage = min(1.0, max(0.0, radius - distance + 0.5))
                self.blend(x, y, row, coverage)

    def disc(self, cx, cy, radius, color):
        for y in range(int(cy - radius) - 1, int(cy + radius) + 2):
            for x in range(int(cx - radius) - 1, int(cx + radius) + 2):
                distance = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
                self.blend(x, y, color, min(1.0, max(0.0, radius - distance + 0.5)))

    def line(self, x0, y0, x1, y1, width, color):
        """A thick anti-aliased line segment."""
        for y in range(int(min(y0, y1) - width) - 1, int(max(y0, y1) + width) + 2):
            for x in range(int(min(x0, x1) - width) - 1, int(max(x0, x1) + width) + 2):
                px, py = x + 0.5, y + 0.5
                dx, dy = x1 - x0, y1 - y0
                length2 = dx * dx + dy * dy
                t = 0 if length2 == 0 else max(0.0, min(1.0, ((px - x0) * dx + (py - y0) * dy) / length2))
                distance = math.hypot(px - (x0 + t * dx), py - (y0 + t * dy))
                self.blend(x, y, color, min(1.0, max(0.0, width / 2 - distance + 0.5)))

    def paste(self, other, x0, y0):
        for y in range(other.height):
            for x in range(other.width):
                self.blend(x0 + x, y0 + y, other.pixels[y * other.width + x])

    def png(self):
        raw = bytearray()
        for y in range(self.height):
            raw.append(0)  # filter: none
            for p in self.pixels[y * self.width:(y + 1) * self.width]:
                raw.extend(p)

        def chunk(kind, data):
            return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 6, 0, 0, 0)  # 8-bit RGBA
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
                + chunk(b"IEND", b""))


WHITE = (255, 255, 255, 255)
GOLD = (240, 196, 90, 255)
NAVY_TOP = (34, 52, 92, 255)
NAVY_BOTTOM = (14, 22, 42, 255)


def launcher_face():
    """config/main1.png: the translucent launcher face, a rounded panel on a soft shadow."""
    c = Canvas(960, 600)
    for spread in range(10, 0, -1):  # shadow: alpha rises towards the panel
        c.rounded(10 - spread, 12 - spread, 940 + 2 * spread, 580 + 2 * spread, 14 + spread, (0, 0, 0, 10))
    c.rounded(10, 10, 940, 580, 14, NAVY_TOP, NAVY_BOTTOM)
    c.rounded(10, 10, 940, 52, 14, (70, 100, 160, 200), (40, 62, 110, 120))
    c.disc(44, 36, 15, GOLD)
    c.disc(44, 36, 9, (120, 70, 20, 255))
    c.fill(70, 30, 180, 3, (240, 196, 90, 160))
    c.fill(70, 38, 120, 3, (240, 196, 90, 100))
    c.rounded(26, 66, 908, 488, 6, (0, 0, 0, 140))  # frame behind the page area (link 5)
    return c


def face(width, height, accent, pressed, glyph):
    """A button face: a rounded pill with a glyph; the pressed face is darker and shifted."""
    c = Canvas(width, height)
    shade = 0.7 if pressed else 1.0
    top = tuple(int(v * shade) for v in accent[:3]) + (255,)
    bottom = tuple(int(v * shade * 0.6) for v in accent[:3]) + (255,)
    c.rounded(0, 0, width, height, min(width, height) // 3, top, bottom)
    glyph(c, width / 2 + (1 if pressed else 0), height / 2 + (1 if pressed else 0))
    return c


def glyph_close(size):
    return lambda c, x, y: (c.line(x - size, y - size, x + size, y + size, 2.2, WHITE),
                            c.line(x - size, y + size, x + size, y - size, 2.2, WHITE))


def glyph_minimise(size):
    return lambda c, x, y: c.line(x - size, y + size * 0.6, x + size, y + size * 0.6, 2.2, WHITE)


def glyph_maximise(size):
    def draw(c, x, y):
        for x0, y0, x1, y1 in ((-1, -1, 1, -1), (1, -1, 1, 1), (1, 1, -1, 1), (-1, 1, -1, -1)):
            c.line(x + x0 * size, y + y0 * size, x + x1 * size, y + y1 * size, 1.6, WHITE)
    return draw


def glyph_restore(size):
    def draw(c, x, y):
        glyph_maximise(size * 0.7)(c, x - 2, y + 2)
        c.line(x - size * 0.4, y - size, x + size, y - size, 1.6, WHITE)
        c.line(x + size, y - size, x + size, y + size * 0.4, 1.6, WHITE)
    return draw


def glyph_tray(size):
    return lambda c, x, y: (c.line(x, y - size, x, y + size * 0.5, 2.0, WHITE),
                            c.line(x - size * 0.7, y, x, y + size * 0.7, 2.0, WHITE),
                            c.line(x + size * 0.7, y, x, y + size * 0.7, 2.0, WHITE))


def glyph_gear(size):
    return lambda c, x, y: (c.disc(x, y, size, WHITE), c.disc(x, y, size * 0.45, (40, 60, 100, 255)))


def glyph_shape(kind):
    """Distinct marks for the four link buttons of the launcher face."""
    def draw(c, x, y):
        x -= 34
        if kind == 0:
            c.disc(x, y, 7, GOLD)
        elif kind == 1:
            c.line(x - 7, y + 6, x, y - 7, 2.5, GOLD)
            c.line(x, y - 7, x + 7, y + 6, 2.5, GOLD)
        elif kind == 2:
            c.rounded(int(x - 7), int(y - 7), 14, 14, 3, GOLD)
        else:
            c.line(x - 7, y, x + 7, y, 3, GOLD)
            c.line(x, y - 7, x, y + 7, 3, GOLD)
        c.fill(int(x + 16), int(y - 2), 40, 4, (255, 255, 255, 200))
    return draw


def strip(width, height, gap, accent, glyph):
    """Three stacked faces (normal, down, over) with a gap between them, as the game window cuts them."""
    c = Canvas(width, 3 * height + 2 * gap)
    for index, (pressed, lift) in enumerate(((False, 1.0), (True, 1.0), (False, 1.25))):
        color = tuple(min(255, int(v * lift)) for v in accent[:3]) + (255,)
        c.paste(face(width, height, color, pressed, glyph), 0, index * (height + gap))
    return c


def style_sheet():
    """config/style.png: game window buttons (gamePic 1-8), frame pieces (9-16), progress tile (18)."""
    c = Canvas(320, 128)
    steel = (70, 96, 150, 255)
    buttons = [(0, 25, (180, 60, 50, 255), glyph_close(5)), (26, 25, steel, glyph_maximise(5)),
               (52, 25, steel, glyph_restore(5)), (78, 25, steel, glyph_minimise(5)),
               (104, 25, steel, glyph_tray(5)), (130, 25, steel, glyph_gear(5)),
               (156, 60, (60, 120, 80, 255), lambda cv, x, y: None),
               (217, 60, (200, 140, 40, 255), lambda cv, x, y: None)]
    for x, width, accent, glyph in buttons:
        c.paste(strip(width, 20, 1, accent, glyph), x, 0)
    # Frame: corners 60x27 at the title bar, 3-pixel borders.
    c.gradient(0, 64, 60, 27, (52, 78, 130, 255), (22, 34, 62, 255))      # 9 top-left
    c.disc(14, 77, 8, GOLD)
    c.gradient(61, 64, 8, 27, (52, 78, 130, 255), (22, 34, 62, 255))      # 10 top bar
    c.gradient(70, 64, 60, 27, (52, 78, 130, 255), (22, 34, 62, 255))     # 11 top-right
    c.fill(131, 64, 3, 8, (22, 34, 62, 255))                               # 12 left side
    c.fill(135, 64, 3, 8, (22, 34, 62, 255))                               # 13 right side
    c.fill(139, 64, 3, 3, (22, 34, 62, 255))                               # 14 bottom-left
    c.fill(143, 64, 8, 3, (22, 34, 62, 255))                               # 15 bottom bar
    c.fill(152, 64, 3, 3, (22, 34, 62, 255))                               # 16 bottom-right
    c.gradient(0, 96, 8, 14, (255, 214, 120, 255), (200, 120, 30, 255))   # 18 progress fill tile
    return c


def loading_background():
    """config/update.png: the loading window; pure white is its transparent colour key."""
    c = Canvas(520, 170, WHITE)
    c.rounded(0, 0, 520, 170, 12, NAVY_TOP, NAVY_BOTTOM)
    c.rounded(36, 116, 448, 24, 4, (4, 11, 11, 255))  # well of the progress bar (gamePic 17)
    c.disc(40, 40, 16, GOLD)
    c.fill(66, 34, 200, 4, (240, 196, 90, 200))
    c.fill(66, 44, 140, 3, (240, 196, 90, 120))
    return c


def logo():
    """config/logo.png: the small logo of the game window's title bar."""
    c = Canvas(56, 20)
    c.rounded(0, 0, 56, 20, 6, (240, 196, 90, 230), (180, 120, 40, 230))
    c.disc(10, 10, 5, (60, 30, 10, 255))
    c.fill(20, 8, 30, 4, (60, 30, 10, 220))
    return c


def pictures():
    yield "main1.png", launcher_face()
    yield "update.png", loading_background()
    yield "style.png", style_sheet()
    yield "logo.png", logo()
    link_accent = (60, 90, 150, 255)
    for number in range(1, 5):  # links 1-4: link buttons
        for state, pressed in (("n", False), ("d", True)):
            yield "%d_%s.png" % (number, state), face(120, 30, link_accent, pressed, glyph_shape(number - 1))
    for state, pressed in (("n", False), ("d", True)):
        yield "6_%s.png" % state, face(24, 24, (180, 60, 50, 255), pressed, glyph_close(5))  # link 6: close
        yield "7_%s.png" % state, face(24, 24, (70, 96, 150, 255), pressed, glyph_minimise(5))  # link 7: minimise
        yield "8_%s.png" % state, face(18, 18, (180, 60, 50, 255), pressed, glyph_close(4))  # loading close


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "package", "config")
    os.makedirs(out, exist_ok=True)
    for name, canvas in pictures():
        with open(os.path.join(out, name), "wb") as f:
            f.write(canvas.png())
        print(os.path.join(out, name))


if __name__ == "__main__":
    main()
