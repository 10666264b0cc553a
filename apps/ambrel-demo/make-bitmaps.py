#!/usr/bin/env python3
"""Draws the demo tool's two pictures from plain geometry (standard library only):

    demo.bmp     96 x 96, the tool's picture in the About box: an AND gate on a sheet
    splash.bmp  360 x 180, the start-up picture: the same gate with a bus of wires

Both are 24-bit BMP files; the output is the same on every run."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def write_bmp(path, width, height, pixel):
    stride = (width * 3 + 3) // 4 * 4
    data = bytearray()
    for y in reversed(range(height)):
        line = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            line += bytes((b, g, r))
        line += bytes(stride - len(line))
        data += line
    header = struct.pack("<2sIHHI", b"BM", 14 + 40 + len(data), 0, 0, 14 + 40)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + data)


def gate(cx, cy, s):
    """Inside-test for an AND gate body of size s centred at (cx, cy), and its outline."""
    def inside(x, y):
        left, top, bottom = cx - s, cy - s, cy + s
        if x < left or y < top or y > bottom:
            return False
        if x <= cx:
            return True
        return (x - cx) ** 2 + (y - cy) ** 2 <= s * s
    return inside


def picture(width, height, s, wires):
    cx, cy = width // 2, height // 2
    body = gate(cx, cy, s)
    inner = gate(cx, cy, s - 3)

    def pixel(x, y):
        # sheet: pale grid
        r, g, b = 236, 240, 228
        if x % 8 == 0 or y % 8 == 0:
            r, g, b = 214, 222, 204
        # wires into the gate and out of it
        for k in range(wires):
            wy = cy - s + (k + 1) * (2 * s) // (wires + 1)
            if abs(y - wy) <= 1 and x < cx - s:
                return (32, 64, 160)
        if abs(y - cy) <= 1 and x > cx + s:
            return (160, 40, 32)
        if body(x, y):
            return (250, 250, 250) if inner(x, y) else (24, 24, 24)
        # frame
        if x < 2 or y < 2 or x >= width - 2 or y >= height - 2:
            return (40, 70, 40)
        return (r, g, b)
    return pixel


write_bmp(os.path.join(HERE, "demo.bmp"), 96, 96, picture(96, 96, 22, 2))
write_bmp(os.path.join(HERE, "splash.bmp"), 360, 180, picture(360, 180, 56, 4))
