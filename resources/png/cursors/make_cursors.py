#!/usr/bin/env python3
# Draws move.png (a four-way arrow) and rotateCursor.png (a circular arrow), 24 x 24, black
# with a white rim on transparent, supersampled at the edges. Run it to regenerate both.
import math
import struct
import zlib

W = H = 24
SS = 4


def arrow_cross(x, y):
    cx = cy = 12.0
    dx, dy = abs(x - cx), abs(y - cy)
    # Shafts of half-width 1.2, heads from 7 to 11 away from the centre.
    if (dx <= 1.2 and dy <= 8) or (dy <= 1.2 and dx <= 8):
        return True
    for along, across in ((dy, dx), (dx, dy)):
        if 7 <= along <= 11 and across <= (11 - along) * 0.9:
            return True
    return False


def circular(x, y):
    cx = cy = 12.0
    r = math.hypot(x - cx, y - cy)
    angle = math.degrees(math.atan2(y - cy, x - cx)) % 360
    if 5.5 <= r <= 7.7 and not (300 <= angle <= 360):
        return True
    # Arrow head at the gap's end (angle 300), pointing clockwise.
    ax, ay = cx + 6.6 * math.cos(math.radians(300)), cy + 6.6 * math.sin(math.radians(300))
    tx, ty = math.cos(math.radians(30)), math.sin(math.radians(30))
    px, py = x - ax, y - ay
    along = px * tx + py * ty
    across = abs(-px * ty + py * tx)
    return 0 <= along <= 4.5 and across <= (4.5 - along) * 0.9


def render(shape, name):
    rows = []
    for y in range(H):
        row = bytearray([0])
        for x in range(W):
            inner = rim = 0
            for i in range(SS):
                for j in range(SS):
                    sx, sy = x + (i + 0.5) / SS, y + (j + 0.5) / SS
                    if shape(sx, sy):
                        inner += 1
                    elif any(shape(sx + ox, sy + oy) for ox, oy in
                             ((1, 0), (-1, 0), (0, 1), (0, -1))):
                        rim += 1
            total = SS * SS
            alpha = round(255 * (inner + rim) / total)
            grey = round(255 * rim / (inner + rim)) if inner + rim else 0
            row += bytes([grey, grey, grey, alpha])
        rows.append(bytes(row))
    png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', W, H, 8, 6, 0, 0, 0))
    png += chunk(b'IDAT', zlib.compress(b''.join(rows), 9)) + chunk(b'IEND', b'')
    with open(__file__.replace('make_cursors.py', name), 'wb') as f:
        f.write(png)


def chunk(kind, data):
    body = kind + data
    return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body) & 0xffffffff)


render(arrow_cross, 'move.png')
render(circular, 'rotateCursor.png')
