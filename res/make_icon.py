#!/usr/bin/env python3
"""Draws the application icon: one 16 x 16 image in 24-bit colour.

A blue rounded square with a white "start" triangle. Writes MAINICON.ico
beside this script; the result is committed, so a build needs no Python.
"""
import os
import struct

SIZE = 16
BLUE, DARK, WHITE = (0x2B, 0x6C, 0xC4), (0x1A, 0x47, 0x8A), (0xFF, 0xFF, 0xFF)


def pixel(x, y):
    corner = min(x, SIZE - 1 - x) + min(y, SIZE - 1 - y)
    if corner == 0:
        return None  # cut corners are transparent
    if x in (0, SIZE - 1) or y in (0, SIZE - 1):
        return DARK
    # The triangle points right: from column 5 to 12, narrowing.
    if 5 <= x <= 12 and abs(y - 7.5) <= (12 - x) * 0.6 + 0.5:
        return WHITE
    return BLUE


def main():
    rows = []
    mask_rows = []
    for y in reversed(range(SIZE)):  # a DIB is stored bottom-up
        row = b""
        bits = 0
        for x in range(SIZE):
            colour = pixel(x, y)
            r, g, b = colour or (0, 0, 0)
            row += bytes((b, g, r))
            if colour is None:
                bits |= 1 << (SIZE - 1 - x)
        rows.append(row)
        mask_rows.append(struct.pack(">H", bits) + b"\0\0")  # rows padded to 32 bits
    xor = b"".join(rows)
    mask = b"".join(mask_rows)
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 24, 0, len(xor) + len(mask), 0, 0, 0, 0)
    image = header + xor + mask
    icon = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, 1, 24, len(image), 22) + image
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "MAINICON.ico"), "wb") as out:
        out.write(icon)


if __name__ == "__main__":
    main()
