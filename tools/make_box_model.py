#!/usr/bin/env python3
"""Writes a small glTF 2.0 model for the 3D view's demo and tests: a stepped block
(a base, a body and a roof) 0.3 m tall standing on Y = 0, with two textures drawn here
(wood and brick, embedded as PNG) and one plain material.

    tools/make_box_model.py OUT.gltf   (or OUT.glb for the binary form)
"""
import base64, json, math, struct, sys, zlib


def png(w, h, pixel):
    """RGB PNG; each row takes the filter (none, left or up) that leaves the smallest
    differences, so large smooth pictures stay small."""
    raw = [bytes(c for x in range(w) for c in pixel(x, y)) for y in range(h)]
    rows, prev = [], bytes(3 * w)
    for row in raw:
        sub = bytes((row[i] - (row[i - 3] if i >= 3 else 0)) & 0xFF for i in range(len(row)))
        up = bytes((a - b) & 0xFF for a, b in zip(row, prev))
        cost = lambda r: sum(c if c < 128 else 256 - c for c in r)
        best = min(((0, row), (1, sub), (2, up)), key=lambda f: cost(f[1]))
        rows.append(bytes([best[0]]) + best[1])
        prev = row
    def chunk(t, d):
        return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b""))


def wood(x, y):
    g = 0.85 + 0.15 * math.sin(x * 0.7 + math.sin(y * 0.2) * 3)
    return (int(168 * g), int(112 * g), int(62 * g))


def brick(x, y):
    row = y // 8
    mortar = y % 8 == 0 or (x + (8 if row % 2 else 0)) % 16 == 0
    return (200, 196, 186) if mortar else (164, 70 + (row * 13) % 20, 48)


def box(lo, hi):
    """24 vertices (position, normal, uv) and 36 indices of an axis-aligned box."""
    verts, idx = [], []
    faces = [((1, 0, 0), 0), ((-1, 0, 0), 0), ((0, 1, 0), 1), ((0, -1, 0), 1), ((0, 0, 1), 2), ((0, 0, -1), 2)]
    for n, axis in faces:
        a = [i for i in range(3) if i != axis] if n[axis] == 0 else [i for i in range(3) if n[i] == 0]
        u_ax, v_ax = a
        base = len(verts)
        for cu, cv in ((0, 0), (1, 0), (1, 1), (0, 1)):
            p = [0, 0, 0]
            nax = [i for i in range(3) if n[i] != 0][0]
            p[nax] = hi[nax] if n[nax] > 0 else lo[nax]
            p[u_ax] = hi[u_ax] if cu else lo[u_ax]
            p[v_ax] = hi[v_ax] if cv else lo[v_ax]
            size_u, size_v = hi[u_ax] - lo[u_ax], hi[v_ax] - lo[v_ax]
            verts.append((p, n, (cu * size_u * 5, cv * size_v * 5)))
        # Wind counter-clockwise seen from outside.
        e1 = [verts[base + 1][0][i] - verts[base][0][i] for i in range(3)]
        e2 = [verts[base + 2][0][i] - verts[base][0][i] for i in range(3)]
        c = [e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]]
        out = sum(c[i] * n[i] for i in range(3)) > 0
        tri = (0, 1, 2, 0, 2, 3) if out else (0, 2, 1, 0, 3, 2)
        idx += [base + t for t in tri]
    return verts, idx


def write_gltf(out, parts, materials, images, generator):
    """parts: (name, (verts, idx), material); materials: (name, image index or None, colour
    or None); images: (name, png bytes)."""
    blob = bytearray()
    views, accessors, meshes, nodes = [], [], [], []
    for name, (verts, idx), material in parts:
        vstart = len(blob)
        for p, n, uv in verts:
            blob += struct.pack("<8f", *p, *n, *uv)
        vlen = len(blob) - vstart
        istart = len(blob)
        blob += struct.pack("<%dH" % len(idx), *idx)
        ilen = len(blob) - istart
        while len(blob) % 4:
            blob += b"\0"
        vi = len(views)
        views.append({"buffer": 0, "byteOffset": vstart, "byteLength": vlen, "byteStride": 32, "target": 34962})
        views.append({"buffer": 0, "byteOffset": istart, "byteLength": ilen, "target": 34963})
        lo = [min(v[0][i] for v in verts) for i in range(3)]
        hi = [max(v[0][i] for v in verts) for i in range(3)]
        a = len(accessors)
        accessors += [
            {"bufferView": vi, "byteOffset": 0, "componentType": 5126, "count": len(verts), "type": "VEC3", "min": lo, "max": hi},
            {"bufferView": vi, "byteOffset": 12, "componentType": 5126, "count": len(verts), "type": "VEC3"},
            {"bufferView": vi, "byteOffset": 24, "componentType": 5126, "count": len(verts), "type": "VEC2"},
            {"bufferView": vi + 1, "componentType": 5123, "count": len(idx), "type": "SCALAR"},
        ]
        meshes.append({"name": name, "primitives": [{"attributes": {"POSITION": a, "NORMAL": a + 1, "TEXCOORD_0": a + 2},
                                                      "indices": a + 3, "material": material}]})
        nodes.append({"name": name, "mesh": len(meshes) - 1})
    mats = []
    for name, image, colour in materials:
        pbr = {}
        if image is not None:
            pbr["baseColorTexture"] = {"index": image}
        if colour is not None:
            pbr["baseColorFactor"] = colour
        mats.append({"name": name, "pbrMetallicRoughness": pbr})
    doc = {
        "asset": {"version": "2.0", "generator": generator},
        "scene": 0,
        "scenes": [{"nodes": list(range(len(nodes)))}],
        "nodes": nodes,
        "meshes": meshes,
        "materials": mats,
        "textures": [{"source": i} for i in range(len(images))],
        "bufferViews": views,
        "accessors": accessors,
    }
    glb = out.endswith(".glb")
    if glb:
        # Binary form: the pictures travel in the one buffer, after the geometry.
        doc["images"] = []
        for n, d in images:
            doc["images"].append({"name": n, "bufferView": len(views), "mimeType": "image/png"})
            views.append({"buffer": 0, "byteOffset": len(blob), "byteLength": len(d)})
            blob += d
            while len(blob) % 4:
                blob += b"\0"
        doc["buffers"] = [{"byteLength": len(blob)}]
    else:
        doc["images"] = [{"name": n, "uri": "data:image/png;base64," + base64.b64encode(d).decode()} for n, d in images]
        doc["buffers"] = [{"byteLength": len(blob), "uri": "data:application/octet-stream;base64," + base64.b64encode(bytes(blob)).decode()}]
    doc = {k: v for k, v in doc.items() if v != []}  # glTF lists may not be empty
    if not glb:
        with open(out, "w") as f:
            json.dump(doc, f)
        return
    text = json.dumps(doc).encode()
    text += b" " * (-len(text) % 4)
    body = struct.pack("<II", len(text), 0x4E4F534A) + text + struct.pack("<II", len(blob), 0x004E4942) + bytes(blob)
    with open(out, "wb") as f:
        f.write(struct.pack("<III", 0x46546C67, 2, 12 + len(body)) + body)


def main(out):
    parts = [
        ("base", box((-0.15, 0.0, -0.15), (0.15, 0.04, 0.15)), 0),
        ("body", box((-0.11, 0.04, -0.11), (0.11, 0.22, 0.11)), 1),
        ("roof", box((-0.13, 0.22, -0.13), (0.13, 0.30, 0.13)), 2),
    ]
    materials = [("base", 0, None), ("body", 1, None), ("roof", None, [0.05, 0.25, 0.6, 1.0])]
    write_gltf(out, parts, materials, [("wood", png(64, 64, wood)), ("brick", png(64, 64, brick))], "make_box_model.py")


if __name__ == "__main__":
    main(sys.argv[1])
