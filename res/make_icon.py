#!/usr/bin/env python3
"""Draws the utility's icon, krnconfig.ico: a white K with a yellow eye on a
blue disc, as two 16-colour images, 32 x 32 and 16 x 16.  Run it from anywhere; it writes
the icon beside itself."""
import math
import os
import struct

# The standard 16-colour palette, as (blue, green, red, 0) entries.
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]  # (red, green, blue)
NAVY, BLUE, WHITE, YELLOW = 4, 12, 15, 11


def distance_to_segment(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def colour_at(u, v):
    """The picture on the unit square; None is transparent."""
    r = math.hypot(u - 0.5, v - 0.5)
    if r > 0.49:
        return None
    if r > 0.44:
        return NAVY
    strokes = [(0.34, 0.24, 0.34, 0.76), (0.38, 0.52, 0.68, 0.24), (0.45, 0.46, 0.70, 0.76)]
    if any(distance_to_segment(u, v, *s) < 0.075 for s in strokes):
        return WHITE
    if math.hypot(u - 0.72, v - 0.50) < 0.06:
        return YELLOW
    return BLUE


def image(size):
    """The icon image: BITMAPINFOHEADER, palette, colour bits, mask bits."""
    pixels = []
    for y in range(size):
        row = []
        for x in range(size):
            c = colour_at((x + 0.5) / size, (y + 0.5) / size)
            row.append(c)
        pixels.append(row)

    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 4, 0, 0, 0, 0, 16, 0)
    palette = b''.join(struct.pack('<BBBB', b, g, r, 0) for (r, g, b) in PALETTE)
    colour_row = (size // 2 + 3) // 4 * 4
    mask_row = (size // 8 + 3) // 4 * 4
    colour, mask = b'', b''
    for row in reversed(pixels):  # bitmaps run bottom up
        nibbles = [0 if c is None else c for c in row]
        packed = bytes((nibbles[i] << 4) | nibbles[i + 1] for i in range(0, size, 2))
        colour += packed.ljust(colour_row, b'\0')
        bits = bytearray(mask_row)
        for x, c in enumerate(row):
            if c is None:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bytes(bits)
    return header + palette + colour + mask


def main():
    images = [(32, image(32)), (16, image(16))]
    out = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in images:
        out += struct.pack('<BBBBHHII', size, size, 16, 0, 1, 4, len(data), offset)
        offset += len(data)
    out += b''.join(data for _, data in images)
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'krnconfig.ico')
    with open(path, 'wb') as f:
        f.write(out)


if __name__ == '__main__':
    main()
