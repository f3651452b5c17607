#!/usr/bin/env python3
"""Writes the placement indicator's marker: a flat white ring 0.3 m across with four
ticks, lying on Y = 0 (a few millimetres up, so it shows on the surface).

    tools/make_marker_model.py OUT.gltf
"""
import math, sys

from make_box_model import write_gltf


def ring(r0, r1, y, sides=48):
    verts, idx = [], []
    for i in range(sides + 1):
        a = 2 * math.pi * i / sides
        c, s = math.cos(a), math.sin(a)
        verts.append(((r0 * c, y, r0 * s), (0, 1, 0), (i / sides, 0)))
        verts.append(((r1 * c, y, r1 * s), (0, 1, 0), (i / sides, 1)))
    for i in range(sides):
        a = 2 * i
        idx += [a, a + 3, a + 1, a, a + 2, a + 3]
    return verts, idx


def ticks(r0, r1, w, y):
    verts, idx = [], []
    for k in range(4):
        a = math.pi / 2 * k
        c, s = math.cos(a), math.sin(a)
        px, pz = -s * w, c * w
        base = len(verts)
        for rr, side in ((r0, -1), (r1, -1), (r1, 1), (r0, 1)):
            verts.append(((rr * c + side * px, y, rr * s + side * pz), (0, 1, 0), (0, 0)))
        idx += [base, base + 2, base + 1, base, base + 3, base + 2]
    return verts, idx


def main(out):
    parts = [("ring", ring(0.13, 0.15, 0.004), 0), ("ticks", ticks(0.08, 0.12, 0.006, 0.004), 0)]
    write_gltf(out, parts, [("marker", None, [1.0, 1.0, 1.0, 1.0])], [], "make_marker_model.py")


if __name__ == "__main__":
    main(sys.argv[1])
