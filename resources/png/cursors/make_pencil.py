#!/usr/bin/env python3
# Draws pencil_red.png: a pure red (hue 0) pencil on transparent, tip at (4, 16), so that the
# board can recolour it to the pen colour by hue. Only alpha varies at the edges.
import struct
import zlib

W, H, SS = 24, 24, 4
tip = (4.0, 16.0)
end = (21.0, 3.0)


def inside(x, y):
    # Body: a band of half-width 3 from the tip end of the cone to the far end; cone: the
    # triangle from the tip to the band's start.
    dx, dy = end[0] - tip[0], end[1] - tip[1]
    length = (dx * dx + dy * dy) ** 0.5
    ux, uy = dx / length, dy / length
    px, py = x - tip[0], y - tip[1]
    along = px * ux + py * uy
    across = abs(-px * uy + py * ux)
    if along < 0 or along > length:
        return False
    cone = 6.0
    if along < cone:
        return across <= 3.0 * along / cone
    return across <= 3.0


rows = []
for y in range(H):
    row = bytearray([0])
    for x in range(W):
        hits = sum(inside(x + (i + 0.5) / SS, y + (j + 0.5) / SS)
                   for i in range(SS) for j in range(SS))
        alpha = round(255 * hits / (SS * SS))
        row += bytes([255, 0, 0, alpha]) if alpha else bytes([0, 0, 0, 0])
    rows.append(bytes(row))


def chunk(kind, data):
    body = kind + data
    return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body) & 0xffffffff)


png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', W, H, 8, 6, 0, 0, 0))
png += chunk(b'IDAT', zlib.compress(b''.join(rows), 9)) + chunk(b'IEND', b'')
with open(__file__.replace('make_pencil.py', 'pencil_red.png'), 'wb') as f:
    f.write(png)
