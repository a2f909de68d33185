#!/usr/bin/env python3
"""Writes models_fixture.js: two small models packed as a game's MODELS block packs them, by an
encoder of its own, with the triangles each should give (corners in world units, colour, glow).
Run again only when the models change:  python3 pack_models.py > models_fixture.js"""
import base64
import json
import struct


def pack(box, corners, triangles):
    data = struct.pack('<HH', len(corners), len(triangles))
    for corner in corners:
        data += bytes(corner)
    for a, b, c, colour in triangles:
        data += struct.pack('<HHHB', a, b, c, colour)
    return base64.b64encode(data).decode('ascii')


def expected(box, corners, colours, triangles):
    out = []
    for a, b, c, colour in triangles:
        points = [[box[j] + corners[k][j] / 255 * box[3 + j] for j in range(3)] for k in (a, b, c)]
        entry = colours[colour] if colour < len(colours) else [200, 200, 200, 0]
        out.append({'corners': points, 'rgb': entry[:3], 'glow': entry[3] if len(entry) > 3 else 0})
    return out


models = {
    # A tetrahedron in a box 2 wide, whose last face names colour 9 of two.
    'spike': {
        'box': [-1, 0, -1, 2, 3, 2],
        'colours': [[255, 0, 0, 0], [10, 20, 30, 40]],
        'corners': [(0, 0, 0), (255, 0, 0), (128, 0, 255), (128, 255, 128)],
        'triangles': [(0, 2, 1, 0), (0, 1, 3, 1), (1, 2, 3, 0), (2, 0, 3, 9)],
    },
    # One flat triangle, its colour without a glow entry.
    'flag': {
        'box': [0, 0, 0, 1, 1, 0.5],
        'colours': [[1, 2, 3]],
        'corners': [(0, 0, 0), (255, 0, 0), (0, 255, 255)],
        'triangles': [(0, 1, 2, 0)],
    },
}

packed = {name: {'box': m['box'], 'c': m['colours'], 'd': pack(m['box'], m['corners'], m['triangles'])}
          for name, m in models.items()}
triangles = {name: expected(m['box'], m['corners'], m['colours'], m['triangles']) for name, m in models.items()}
print('// Made by pack_models.py: packed models and the triangles they give.')
print('var PACKED_MODELS = ' + json.dumps(packed) + ';')
print('var PACKED_TRIANGLES = ' + json.dumps(triangles) + ';')
