#!/usr/bin/env python3
# Draws the eraser and the figure-shape cursors: 24x24 dark outlines on transparent, each a small
# sketch of its shape with a white halo so it shows on dark and light boards (the board puts the
# hot spot in the picture's centre).
import math
import struct
import zlib

W = H = 24
SS = 4


def seg_dist(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    n = dx * dx + dy * dy
    t = 0 if n == 0 else max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / n))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def poly(points, closed=True):
    pts = list(points)
    segs = list(zip(pts, pts[1:] + (pts[:1] if closed else [])))
    return lambda x, y: min(seg_dist(x, y, a[0], a[1], b[0], b[1]) for a, b in segs)


def ellipse(cx, cy, rx, ry, start=0.0, end=360.0, n=48):
    pts = [(cx + rx * math.cos(math.radians(start + (end - start) * k / n)),
            cy - ry * math.sin(math.radians(start + (end - start) * k / n))) for k in range(n + 1)]
    return poly(pts, closed=False)


def union(*shapes):
    return lambda x, y: min(s(x, y) for s in shapes)


def regular(n, r=8, cx=12, cy=12, a0=-math.pi / 2):
    return poly([(cx + r * math.cos(a0 + 2 * math.pi * k / n),
                  cy + r * math.sin(a0 + 2 * math.pi * k / n)) for k in range(n)])


def star():
    pts = []
    for k in range(10):
        r = 9 if k % 2 == 0 else 4
        a = -math.pi / 2 + math.pi * k / 5
        pts.append((12 + r * math.cos(a), 12 + r * math.sin(a)))
    return poly(pts)


def dashed_line(x, y):
    d = seg_dist(x, y, 3, 21, 21, 3)
    t = (x - 3 + 21 - y) / 2
    return d if int(t / 3) % 2 == 0 else 99


SHAPES = {
    'fe_line_line': poly([(4, 20), (20, 4)], False),
    'fe_line_startarrowline': union(poly([(4, 20), (20, 4)], False),
                                    poly([(12, 5), (20, 4), (19, 12)], False)),
    'fe_2d_circl': lambda x, y: abs(math.hypot(x - 12, y - 12) - 8),
    'fe_2d_rectangle': poly([(4, 6), (20, 6), (20, 18), (4, 18)]),
    'fe_2d_tri': poly([(12, 4), (20, 19), (4, 19)]),
    'eraser': union(poly([(4, 14), (12, 6), (20, 14), (12, 22)]), poly([(8, 18), (16, 10)], False)),
    'fe_line_dashline': dashed_line,
    'fe_line_doublearrowline': union(poly([(3, 21), (21, 3)], False), poly([(21, 3), (14, 4), (20, 10)]),
                                     poly([(3, 21), (4, 14), (10, 20)])),
    'fe_2d_parallelquadrilateral': poly([(3, 6), (15, 6), (21, 18), (9, 18)]),
    'fe_2d_pentagon': regular(5),
    'fe_2d_hexagon': regular(6, a0=0),
    'fe_2d_octagon': regular(8, a0=math.pi / 8),
    'fe_2d_star': star(),
    'fe_3d_cube': union(poly([(4, 9), (4, 20), (15, 20), (20, 15), (20, 4), (9, 4)]),
                        poly([(4, 9), (15, 9), (20, 4)], False), poly([(15, 9), (15, 20)], False)),
    'fe_3d_cone': union(poly([(4, 18), (12, 3), (20, 18)], False), ellipse(12, 18, 8, 3)),
    'fe_3d_cylinder': union(ellipse(12, 6, 8, 3), ellipse(12, 18, 8, 3, 180, 360),
                            poly([(4, 6), (4, 18)], False), poly([(20, 6), (20, 18)], False)),
    'fe_3d_dihedral': poly([(3, 16), (3, 4), (12, 9), (12, 21), (21, 16), (21, 4), (12, 9)], False),
    'fe_3d_hemispheres': union(ellipse(12, 15, 9, 10, 0, 180), ellipse(12, 15, 9, 3)),
    'fe_3d_triangularpyramid': union(poly([(3, 20), (12, 3), (21, 20)]), poly([(12, 3), (12, 15)], False)),
    'fe_3d_ball': union(ellipse(12, 12, 9, 9), ellipse(12, 12, 9, 3)),
}


def render(dist):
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
            a_ink = ink / (SS * SS)
            a_halo = halo / (SS * SS)
            alpha = max(a_ink, a_halo)
            if alpha == 0:
                row += bytes(4)
                continue
            grey = round(255 * (1 - a_ink / alpha)) if alpha else 0
            row += bytes([grey, grey, grey, round(255 * alpha)])
        rows.append(bytes(row))
    return rows


def chunk(kind, data):
    body = kind + data
    return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body) & 0xffffffff)


for name, dist in SHAPES.items():
    png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', W, H, 8, 6, 0, 0, 0))
    png += chunk(b'IDAT', zlib.compress(b''.join(render(dist)), 9)) + chunk(b'IEND', b'')
    with open(__file__.replace('make_shapes.py', name + '.png'), 'wb') as f:
        f.write(png)
