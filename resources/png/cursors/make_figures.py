#!/usr/bin/env python3
# Draws the shape tool cursors fe_*.png: a black outline of the shape with a white halo on
# transparent, 24 x 24, centred (the board puts the hot spot in the picture's centre).
import math
import struct
import zlib

W = H = 24
SS = 4


def seg_dist(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - ax - t * dx, py - ay - t * dy)


def polyline(points, closed=False):
    segs = list(zip(points, points[1:]))
    if closed:
        segs.append((points[-1], points[0]))
    return lambda x, y: min(seg_dist(x, y, a[0], a[1], b[0], b[1]) for a, b in segs)


def circle(x, y):
    return abs(math.hypot(x - 12, y - 12) - 8)


SHAPES = {
    'fe_line_line': polyline([(4, 20), (20, 4)]),
    'fe_line_startarrowline': lambda x, y: min(polyline([(4, 20), (20, 4)])(x, y),
                                               polyline([(12, 5), (20, 4), (19, 12)])(x, y)),
    'fe_2d_circl': circle,
    'fe_2d_rectangle': polyline([(4, 6), (20, 6), (20, 18), (4, 18)], closed=True),
    'fe_2d_tri': polyline([(12, 4), (20, 19), (4, 19)], closed=True),
}


def chunk(kind, data):
    body = kind + data
    return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body) & 0xffffffff)


for name, dist in SHAPES.items():
    rows = []
    for y in range(H):
        row = bytearray([0])
        for x in range(W):
            ink = halo = 0
            for i in range(SS):
                for j in range(SS):
                    d = dist(x + (i + 0.5) / SS, y + (j + 0.5) / SS)
                    ink += d <= 1.0
                    halo += d <= 2.0
            n = SS * SS
            a_ink, a_halo = ink / n, halo / n
            alpha = max(a_ink, a_halo)
            grey = round(255 * (1 - a_ink / alpha)) if alpha else 0
            row += bytes([grey, grey, grey, round(255 * alpha)])
        rows.append(bytes(row))
    png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', W, H, 8, 6, 0, 0, 0))
    png += chunk(b'IDAT', zlib.compress(b''.join(rows), 9)) + chunk(b'IEND', b'')
    with open(__file__.replace('make_figures.py', name + '.png'), 'wb') as f:
        f.write(png)
