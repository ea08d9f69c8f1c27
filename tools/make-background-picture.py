#!/usr/bin/env python3
"""Draws the picture that empty panes of a media layout show ("BackGround" panes): a camera in
greys on the panes' own dark fill, opaque, so it sits in the pane without a seam. Writes an RGBA PNG
with the standard library only.

Usage: tools/make-background-picture.py [output]   (default media/overlays/res/qmvpic_background.png)
"""
import math
import os
import struct
import sys
import zlib

WIDTH, HEIGHT = 160, 120
FILL = (20, 20, 20)
BODY = (72, 76, 82)
BODY_EDGE = (96, 100, 108)
LENS_RIM = (44, 48, 54)
GLASS = (96, 128, 160)
GLINT = (190, 205, 220)


def inside_rounded_box(x, y, left, top, right, bottom, radius):
    if x < left or x >= right or y < top or y >= bottom:
        return False
    cx = min(max(x, left + radius), right - 1 - radius)
    cy = min(max(y, top + radius), bottom - 1 - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def colour_at(x, y):
    # The lens lies at the picture's centre: the glass, a glint on it, and its rim.
    distance = math.hypot(x + 0.5 - WIDTH / 2, y + 0.5 - HEIGHT / 2)
    if math.hypot(x + 0.5 - (WIDTH / 2 - 5), y + 0.5 - (HEIGHT / 2 - 5)) <= 3:
        return GLINT
    if distance <= 11:
        return GLASS
    if distance <= 18:
        return LENS_RIM
    # The body with a lighter edge, and the mount on its right.
    if inside_rounded_box(x, y, 38, 32, 122, 88, 8):
        inner = inside_rounded_box(x, y, 40, 34, 120, 86, 6)
        return BODY if inner else BODY_EDGE
    if 122 <= x < 140 and abs(y + 0.5 - HEIGHT / 2) <= 10 + (x - 122) * 0.6:
        return BODY
    # The viewfinder on top.
    if 50 <= x < 70 and 24 <= y < 32:
        return BODY
    return FILL


def png(width, height, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    raw = b"".join(b"\x00" + bytes(row) for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
            chunk(b"IEND", b""))


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    output = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "media", "overlays", "res",
                                                                "qmvpic_background.png")
    rows = []
    for y in range(HEIGHT):
        row = []
        for x in range(WIDTH):
            row.extend(colour_at(x, y) + (255,))
        rows.append(row)
    with open(output, "wb") as out:
        out.write(png(WIDTH, HEIGHT, rows))


if __name__ == "__main__":
    main()
