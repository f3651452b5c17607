#!/usr/bin/env python3
"""Writes the demo kit model: a small domed pavilion 0.3 m tall, built of the parts the AR
scene's texture buttons know: base (kaf), walls (divar), the drum between walls and dome
(vasat), four columns (sotoun) and the dome (gonbad), each with its edge trim (...kenar).
Seven textures of 512 pixels are drawn here and embedded: wood and wood trim (chobte, chobtekenar), and
the painted set: dome tiles, brick walls, stone base, drum tiles, stone columns.

    tools/make_kit_model.py OUT.gltf   (or OUT.glb for the binary form content bundles carry)
"""
import math, sys

from make_box_model import box, png, write_gltf


def prism(cx, cz, r, y0, y1, sides=12):
    """A closed upright prism (a column or a drum) with per-face normals."""
    verts, idx = [], []
    for i in range(sides):
        a0, a1 = 2 * math.pi * i / sides, 2 * math.pi * (i + 1) / sides
        n = (math.cos((a0 + a1) / 2), 0, math.sin((a0 + a1) / 2))
        p = [(cx + r * math.cos(a), y, cz + r * math.sin(a)) for a, y in ((a0, y0), (a1, y0), (a1, y1), (a0, y1))]
        base = len(verts)
        for k, (x, y, z) in enumerate(p):
            verts.append(((x, y, z), n, ((i + (k in (1, 2))) / sides * 3, (y - y0) * 8)))
        idx += [base, base + 2, base + 1, base, base + 3, base + 2]
    for y, ny in ((y1, 1), (y0, -1)):
        centre = len(verts)
        verts.append(((cx, y, cz), (0, ny, 0), (0.5, 0.5)))
        for i in range(sides + 1):
            a = 2 * math.pi * i / sides
            verts.append(((cx + r * math.cos(a), y, cz + r * math.sin(a)), (0, ny, 0),
                          (0.5 + 0.5 * math.cos(a), 0.5 + 0.5 * math.sin(a))))
        for i in range(sides):
            a, b = centre + 1 + i, centre + 2 + i
            idx += [centre, b, a] if ny > 0 else [centre, a, b]
    return verts, idx


def dome(cx, cz, r, y0, rings=8, sides=16):
    verts, idx = [], []
    for j in range(rings + 1):
        phi = (math.pi / 2) * j / rings
        for i in range(sides + 1):
            th = 2 * math.pi * i / sides
            n = (math.cos(phi) * math.cos(th), math.sin(phi), math.cos(phi) * math.sin(th))
            verts.append(((cx + r * n[0], y0 + r * n[1], cz + r * n[2]), n, (i / sides * 4, j / rings * 2)))
    for j in range(rings):
        for i in range(sides):
            a = j * (sides + 1) + i
            b = a + sides + 1
            idx += [a, b, a + 1, a + 1, b, b + 1]
    return verts, idx


def merge(*meshes):
    verts, idx = [], []
    for v, i in meshes:
        base = len(verts)
        verts += v
        idx += [base + k for k in i]
    return verts, idx


# The pictures are drawn on a 64-unit pattern sampled at SIDE pixels, so the tiling on the
# model stays as designed while edges and grain are sharp up close.
SIDE = 512


def tex(kind, side=SIDE):
    k = side / 64.0
    line = 0.7  # width of mortar and tile joints, in pattern units

    def wood(x, y, dark):
        # Grain along the picture's height with gentle waves and a fine streak; every term
        # repeats over the picture's side so the tiled texture shows no seam.
        u, v = x / k, y / k
        t = 2 * math.pi / 64
        g = 0.84 + 0.12 * math.sin(5 * t * u + 0.5 * math.sin(2 * t * v) + 0.25 * math.sin(t * (u + 3 * v)))
        g += 0.04 * math.sin(31 * t * u + 1.5 * math.sin(3 * t * v))
        r, gg, b = (120, 78, 44) if dark else (182, 128, 74)
        return (int(r * g), int(gg * g), int(b * g))

    def tiles(x, y, a, b):
        u, v = x / k, y / k
        edge = u % 16 < line or v % 16 < line
        star = abs((u % 16) - 8) + abs((v % 16) - 8) < 5
        return (235, 232, 220) if edge else (b if star else a)

    def brick(x, y):
        u, v = x / k, y / k
        row = int(v // 8)
        mortar = v % 8 < line or (u + (8 if row % 2 else 0)) % 16 < line
        return (206, 198, 184) if mortar else (176, 92 + (row * 7) % 18, 58)

    def stone(x, y, tint):
        u, v = x / k, y / k
        # Speckles two pixels wide, so the picture stays a few hundred kilobytes.
        n = (math.sin((x // 2) * 12.9898 + (y // 2) * 78.233) * 43758.5453) % 1
        block = u % 32 < line or v % 16 < line
        w = 0.9 + 0.06 * n + 0.04 * math.sin(2 * math.pi * (u + 2 * v) / 32)
        return (120, 116, 108) if block else tuple(int(c * w) for c in tint)

    return {
        "chobte": lambda x, y: wood(x, y, False),
        "chobtekenar": lambda x, y: wood(x, y, True),
        "gonbadte": lambda x, y: tiles(x, y, (38, 150, 170), (240, 200, 80)),
        "divarte": brick,
        "kafte": lambda x, y: stone(x, y, (214, 204, 182)),
        "vasatte": lambda x, y: tiles(x, y, (30, 70, 150), (250, 250, 250)),
        "sotounte": lambda x, y: stone(x, y, (232, 226, 210)),
    }[kind]


def main(out):
    h = 0.012  # trim thickness
    parts = [
        ("kaf", box((-0.15, 0.0, -0.15), (0.15, 0.03, 0.15))),
        ("kafkenar", box((-0.155, 0.03, -0.155), (0.155, 0.03 + h, 0.155))),
        ("divar", merge(box((-0.1, 0.042, -0.1), (0.1, 0.16, -0.085)), box((-0.1, 0.042, 0.085), (0.1, 0.16, 0.1)),
                        box((-0.1, 0.042, -0.085), (-0.085, 0.16, 0.085)), box((0.085, 0.042, -0.085), (0.1, 0.16, 0.085)))),
        ("divarkenar", box((-0.108, 0.16, -0.108), (0.108, 0.16 + h, 0.108))),
        ("vasat", prism(0, 0, 0.075, 0.172, 0.2, 16)),
        ("vasatkenar", prism(0, 0, 0.082, 0.2, 0.2 + h, 16)),
        ("sotoun", merge(*[prism(x, z, 0.011, 0.042, 0.2, 10) for x in (-0.125, 0.125) for z in (-0.125, 0.125)])),
        ("sotounkenar", merge(*[prism(x, z, 0.016, 0.2, 0.2 + h, 10) for x in (-0.125, 0.125) for z in (-0.125, 0.125)])),
        ("gonbad", dome(0, 0, 0.07, 0.212)),
        ("gonbadkenar", merge(prism(0, 0, 0.006, 0.28, 0.3, 8), prism(0, 0, 0.074, 0.212, 0.218, 16))),
    ]
    images = ["chobte", "chobtekenar", "gonbadte", "divarte", "kafte", "vasatte", "sotounte"]
    # Painted at first; the wooden set is the other button.
    start = {"gonbad": "gonbadte", "gonbadkenar": "chobtekenar", "divar": "divarte", "divarkenar": "divarte",
             "kaf": "kafte", "kafkenar": "kafte", "vasat": "vasatte", "vasatkenar": "vasatte",
             "sotoun": "sotounte", "sotounkenar": "sotounte"}
    materials = [(name, images.index(start[name]), None) for name, _ in parts]
    write_gltf(out, [(name, mesh, k) for k, (name, mesh) in enumerate(parts)], materials,
               [(n, png(SIDE, SIDE, tex(n))) for n in images], "make_kit_model.py")


if __name__ == "__main__":
    main(sys.argv[1])
