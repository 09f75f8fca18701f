#!/usr/bin/python3
"""pcbhost --kicad checked by KiCad's own loader.

Imports one file with pcbhost (its document as JSON and as KiCad files),
loads the KiCad board with pcbnew.LoadBoard (a library: each footprint with
pcbnew.FootprintLoad) and compares it with the document: objects counted
kind by kind and layer by layer, every footprint at its place, side and
rotation, every pad at its board position (within 1 nm) and on its net, the
net classes of the project.

    kicad_export_test.py BIN_DIR FILE [pcbhost options...]
"""
import json
import math
import os
import shutil
import subprocess
import sys
import tempfile
from collections import Counter

# KiCad keeps settings, caches and project locks in the user's folders: here
# in a folder of the test's own, never in the real home folder.
KICAD_HOME = tempfile.mkdtemp(prefix="kicad_home_")
for variable in ("HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "KICAD_CONFIG_HOME"):
    os.environ[variable] = KICAD_HOME

try:
    import pcbnew
except ImportError:
    sys.exit("pcbnew (Debian's kicad package) is missing: scripts/setup installs it")

NM_PER_UNIT = 2.54  # host units are 1/10000 mil
TOP, BOTTOM, TOP_OVERLAY, KEEP_OUT, MULTI = 1, 32, 33, 56, 74
PLANES = range(39, 55)
MIDS = range(2, 32)

# The fixed rows of docs/kicad-export.md: host layer id -> KiCad layer.
FIXED = {33: "F.SilkS", 34: "B.SilkS", 35: "F.Paste", 36: "B.Paste", 37: "F.Mask",
         38: "B.Mask", 56: "User.9"}
for i in range(8):
    FIXED[57 + i] = "User.%d" % (i + 1)
for i, name in enumerate(["Dwgs.User", "Cmts.User", "Eco1.User", "Eco2.User"]):
    FIXED[65 + i] = name

failures = []

# KiCad's layer ids by their names in the board file.
LAYER_NAMES = {}
for _i in range(pcbnew.PCB_LAYER_ID_COUNT):
    _n = pcbnew.BOARD.GetStandardLayerName(_i)
    LAYER_NAMES[_i] = {"F.Silkscreen": "F.SilkS", "B.Silkscreen": "B.SilkS", "F.Adhesive": "F.Adhes",
                       "B.Adhesive": "B.Adhes", "F.Courtyard": "F.CrtYd", "B.Courtyard": "B.CrtYd",
                       "User.Drawings": "Dwgs.User", "User.Comments": "Cmts.User", "User.Eco1": "Eco1.User",
                       "User.Eco2": "Eco2.User"}.get(_n, _n)


def check(ok, what):
    if not ok:
        failures.append(what)


def walk(objects):
    """Every object of a document, component primitives and texts too."""
    for o in objects:
        yield o, None
        if o["kind"] == "component":
            for p in o["primitives"]:
                yield p, o
            for t in o["designator"] + o["comment"]:
                yield t, o


def copper_rows(doc, objects, edge):
    """The copper rows as the table's rule makes them."""
    used = set()
    for o, _ in walk(objects):
        if "layer" in o:
            used.add(o["layer"]["id"])
        if o["kind"] == "via":
            used.update([o["startLayer"]["id"], o["endLayer"]["id"]])
    planes = {p["layer"] for p in doc["board"]["internalPlaneNets"] if p["net"] not in ("", "(No Net)")}
    used |= planes
    stack = [l["id"] for l in doc["board"]["stack"]] or [TOP, BOTTOM]
    last = stack.pop()
    for l in list(MIDS) + list(PLANES):
        if l in used and l not in stack and l != last:
            stack.append(l)
    stack.append(last)
    rows = {}
    for i, l in enumerate(stack):
        rows[l] = "B.Cu" if i == len(stack) - 1 else ("F.Cu" if i == 0 else "In%d.Cu" % i)
    count = len(stack) + len(stack) % 2
    return rows, count, planes


def host_json(objects_or_library):
    return objects_or_library


def expected_board(doc, rows, planes, edge):
    """(KiCad kind, KiCad layer) -> count, for what stands on the board."""
    want = Counter()
    drawn_planes = set()
    copper = lambda l: l.endswith(".Cu")
    for o, owner in walk(doc["objects"]):
        k = o["kind"]
        layer = o.get("layer", {}).get("id")
        row = rows.get(layer)
        if owner is not None:
            if k == "via":
                want[("via", None)] += 1
            continue
        if k in ("track", "arc") and edge is not None and layer == edge:
            row = "Edge.Cuts"
        if k == "track":
            if row:
                want[("track" if copper(row) else "shape", row)] += 1
        elif k == "arc":
            span = o["endAngle"] - o["startAngle"]
            full = abs(span) >= 360
            dot = o["radius"] == 0 or (not full and span % 360 == 0)
            if not row:
                continue
            if copper(row):
                want[("track" if dot else "arc", row)] += 1 if dot or not full else 2
            else:
                want[("shape", row)] += 1
        elif k == "via":
            want[("via", None)] += 1
        elif k == "text":
            if row:
                want[("text", row)] += 1
        elif k in ("fill", "polygon"):
            if layer in PLANES:
                drawn_planes.add(layer)
            if k == "polygon" and len(o["vertices"]) < 3:
                continue
            if layer == KEEP_OUT:
                want[("rule area", None)] += 1
            elif row:
                want[("zone" if copper(row) else "shape", row)] += 1
        elif k == "boardOutline" or k == "board outline":
            want[("shape", "Edge.Cuts")] += 1
    for p in planes - drawn_planes:
        if p in rows:
            want[("zone", rows[p])] += 1
    return want


def found_board(board):
    got = Counter()
    name = lambda layer: LAYER_NAMES.get(layer, str(layer))
    for t in board.GetTracks():
        cls = t.GetClass()
        if cls == "PCB_VIA":
            got[("via", None)] += 1
        elif cls == "PCB_ARC":
            got[("arc", name(t.GetLayer()))] += 1
        else:
            got[("track", name(t.GetLayer()))] += 1
    for d in board.GetDrawings():
        kind = "text" if d.GetClass() == "PTEXT" else "shape"
        got[(kind, name(d.GetLayer()))] += 1
    for z in board.Zones():
        if z.GetIsRuleArea():
            got[("rule area", None)] += 1
        else:
            got[("zone", name(z.GetLayer()))] += 1
    return got


# Where the host's origin lies in KiCad: the board's auxiliary origin.
ORIGIN = [0, 0]


def at(x_units, y_units):
    """A host point as KiCad should have it, in nanometres."""
    return ORIGIN[0] + x_units * NM_PER_UNIT, ORIGIN[1] - y_units * NM_PER_UNIT


def host_arcs(doc, rows):
    """The arcs of the document that KiCad draws as one arc: centre, radius,
    ends (nanometres) and sweep (degrees)."""
    arcs = []
    for o, _ in walk(doc["objects"]):
        if o["kind"] != "arc" or not rows.get(o["layer"]["id"]):
            continue
        span = o["endAngle"] - o["startAngle"]
        sweep = span % 360
        if abs(span) >= 360 or o["radius"] == 0 or sweep == 0:
            continue
        r = o["radius"]
        ends = []
        for a in (o["startAngle"], o["endAngle"]):
            ends.append(at(o["x"] + r * math.cos(math.radians(a)), o["y"] + r * math.sin(math.radians(a))))
        middle = math.radians(o["startAngle"] + sweep / 2)
        mid = at(o["x"] + r * math.cos(middle), o["y"] + r * math.sin(middle))
        arcs.append((at(o["x"], o["y"]), r * NM_PER_UNIT, sweep, ends, mid))
    return arcs


def kicad_arcs(board):
    arcs = []
    shapes = list(board.GetDrawings())
    for fp in board.GetFootprints():
        shapes += list(fp.GraphicalItems())
    for g in shapes:
        if g.GetClass() in ("PCB_SHAPE", "MGRAPHIC") and g.GetShape() == pcbnew.SHAPE_T_ARC:
            arcs.append((g.GetCenter(), g.GetRadius(), abs(g.GetArcAngle()) / 10.0, [g.GetStart(), g.GetEnd()],
                         g.GetArcMid()))
    for t in board.GetTracks():
        if t.GetClass() == "PCB_ARC":
            arcs.append((t.GetCenter(), t.GetRadius(), abs(t.GetAngle()) / 10.0, [t.GetStart(), t.GetEnd()],
                         t.GetMid()))
    return arcs


def check_circles(board, doc, rows, path):
    """A full circle: a KiCad circle, or on copper two half arcs."""
    circles, halves = [], []
    shapes = list(board.GetDrawings())
    for fp in board.GetFootprints():
        shapes += list(fp.GraphicalItems())
    for g in shapes:
        if g.GetClass() in ("PCB_SHAPE", "MGRAPHIC") and g.GetShape() == pcbnew.SHAPE_T_CIRCLE:
            circles.append((g.GetCenter(), g.GetRadius()))
    for t in board.GetTracks():
        if t.GetClass() == "PCB_ARC" and abs(abs(t.GetAngle()) - 1800) < 1e-3:
            halves.append((t.GetCenter(), t.GetRadius()))
    for o, _ in walk(doc["objects"]):
        row = rows.get(o.get("layer", {}).get("id"))
        if o["kind"] != "arc" or not row or abs(o["endAngle"] - o["startAngle"]) < 360 or o["radius"] == 0:
            continue
        centre, radius = at(o["x"], o["y"]), o["radius"] * NM_PER_UNIT
        same = lambda k: abs(k[0].x - centre[0]) <= 2 and abs(k[0].y - centre[1]) <= 2 and abs(k[1] - radius) <= 2
        if row.endswith(".Cu"):
            check(len([h for h in halves if same(h)]) >= 2, "%s: no two half arcs about %s" % (path, centre))
        else:
            check(any(same(c) for c in circles), "%s: no KiCad circle about %s of radius %s" % (path, centre, radius))


def check_vias_and_zones(board, doc, rows, planes, path):
    """Vias at their place with their size, drill, span and net; zones on
    their layer with their net and outline's extent."""
    def net_of(o):
        return (o.get("net") or {}).get("name") or ""

    plane_nets = {p["layer"]: p["net"] for p in doc["board"]["internalPlaneNets"]}
    want_vias, want_zones = Counter(), Counter()
    um = lambda v: round(v / 1000.0)  # micrometres, past rounding
    for o, _ in walk(doc["objects"]):
        layer = o.get("layer", {}).get("id")
        if o["kind"] == "via":
            ends = sorted([rows.get(o["startLayer"]["id"]) or "F.Cu", rows.get(o["endLayer"]["id"]) or "B.Cu"],
                          key=lambda n: (n == "B.Cu", n != "F.Cu", n))
            x, y = at(o["x"], o["y"])
            # A via without a net takes the net of what it touches when KiCad
            # loads the board.
            want_vias[(um(x), um(y), um(o["size"] * NM_PER_UNIT), um(o["holeSize"] * NM_PER_UNIT),
                       tuple(ends), net_of(o) or "?")] += 1
        elif o["kind"] in ("fill", "polygon") and _ is None and layer != KEEP_OUT and (rows.get(layer) or "").endswith(".Cu"):
            if o["kind"] == "fill":
                xs, ys = [o["x"], o["x2"]], [o["y"], o["y2"]]
                if o["rotation"] % 90:
                    continue  # a turned fill's extent is not its corners'
                if o["rotation"] % 180:
                    cx, cy = sum(xs) / 2, sum(ys) / 2
                    w, h = abs(xs[1] - xs[0]) / 2, abs(ys[1] - ys[0]) / 2
                    xs, ys = [cx - h, cx + h], [cy - w, cy + w]
            else:
                if len(o["vertices"]) < 3:
                    continue
                xs, ys = [v["x"] for v in o["vertices"]], [v["y"] for v in o["vertices"]]
            net = net_of(o) or (plane_nets.get(layer, "") if layer in PLANES else "")
            if net == "(No Net)":
                net = ""
            x1, y1 = at(min(xs), max(ys))
            x2, y2 = at(max(xs), min(ys))
            want_zones[(rows[layer], net, um(x1), um(y1), um(x2), um(y2))] += 1
    got_vias, got_zones = Counter(), Counter()
    for t in board.GetTracks():
        if t.GetClass() == "PCB_VIA":
            top, bottom = t.TopLayer(), t.BottomLayer()
            p = t.GetPosition()
            key = (um(p.x), um(p.y), um(t.GetWidth()), um(t.GetDrillValue()), (LAYER_NAMES[top], LAYER_NAMES[bottom]))
            got_vias[key + (t.GetNetname() if want_vias[key + (t.GetNetname(),)] else "?",)] += 1
    for z in board.Zones():
        if z.GetIsRuleArea():
            continue
        box = z.GetBoundingBox()  # the outline's extent
        got_zones[(LAYER_NAMES[z.GetLayer()], z.GetNetname(), um(box.GetX()), um(box.GetY()),
                   um(box.GetX() + box.GetWidth()), um(box.GetY() + box.GetHeight()))] += 1
    check(want_vias == got_vias, "%s: vias %s in KiCad, %s in the document" % (
        path, sorted((got_vias - want_vias).elements()), sorted((want_vias - got_vias).elements())))
    # Planes with a net and nothing drawn on them have one zone more each.
    extra = got_zones - want_zones
    planes_zoned = Counter(k[:2] for k in extra.elements())
    check(not (want_zones - got_zones), "%s: zones of the document missing in KiCad: %s" % (
        path, sorted((want_zones - got_zones).elements())))
    for (layer, net), n in planes_zoned.items():
        check(n == 1 and any(rows.get(p) == layer and plane_nets.get(p) == net for p in planes),
              "%s: zone on %s of net %s that the document does not have" % (path, layer, net))


def check_arcs(board, doc, rows, path):
    check_circles(board, doc, rows, path)
    found = kicad_arcs(board)
    close = lambda p, q: abs(p.x - q[0]) <= 2 and abs(p.y - q[1]) <= 2
    for centre, radius, sweep, ends, mid in host_arcs(doc, rows):
        # The middle tells the arc from the other one through the same ends.
        match = [k for k in found if close(k[0], centre) and abs(k[1] - radius) <= 2
                 and abs(k[2] - sweep) < 1e-3 and close(k[4], mid)
                 and all(any(close(e, h) for e in k[3]) for h in ends)]
        check(match, "%s: no KiCad arc about %s of radius %s sweeping %s degrees from %s" % (
            path, centre, radius, sweep, ends))


def check_texts(board, doc, rows, path):
    """Every text stands at its insertion point (within 1 nm) with its turn,
    mirror, height and stroke. A component's designator and comment are
    always there (hidden on the silk screen when their layer is left out)."""
    def key(text, angle, mirrored, height, stroke):
        return (text, round(angle % 360, 3) % 360, bool(mirrored), round(height), round(stroke))

    want = []
    for o, owner in walk(doc["objects"]):
        role = owner is not None and o["handle"] in [t["handle"] for t in owner["designator"] + owner["comment"]]
        if o["kind"] != "text" or not (role or rows.get(o["layer"]["id"])):
            continue
        want.append((key(o["text"], o["rotation"], o["mirrored"], o["height"] * NM_PER_UNIT,
                         o["strokeWidth"] * NM_PER_UNIT), at(o["x"], o["y"])))
    texts = [d for d in board.GetDrawings() if d.GetClass() == "PTEXT"]
    for fp in board.GetFootprints():
        # A free pad's footprint has a hidden reference (the pad's name) and
        # value of its own, no texts of the document.
        if str(fp.GetFPID().GetLibItemName()) != "FreePad":
            texts += [fp.Reference(), fp.Value()]
        texts += [g for g in fp.GraphicalItems() if g.GetClass() == "MTEXT"]
    got = [(key(t.GetText(), t.GetDrawRotation() / 10.0, t.IsMirrored(), t.GetTextHeight(), t.GetTextThickness()),
            t.GetTextPos()) for t in texts]
    for k, (x, y) in want:
        match = next((g for g in got if g[0] == k and near(g[1].x, x) and near(g[1].y, y)), None)
        check(match is not None, "%s: no KiCad text %s at (%s, %s)" % (path, k, x, y))
        if match is not None:
            got.remove(match)
    check(not got, "%s: KiCad texts the document does not have: %s" % (path, [(g[0], g[1]) for g in got]))


def near(a_nm, b_nm):
    return abs(a_nm - b_nm) <= 1.0


def near_point(p, x_units, y_units):
    x, y = at(x_units, y_units)
    return near(p.x, x) and near(p.y, y)


def check_footprint(fp, comp, pads, where):
    """A footprint against its component (or free pad)."""
    pos = fp.GetPosition()
    check(near_point(pos, comp["x"], comp["y"]),
          "%s: footprint at %s, the document has (%s, %s)" % (where, pos, comp["x"], comp["y"]))
    bottom = comp.get("layer", {}).get("id") == BOTTOM
    check(fp.IsFlipped() == bottom, "%s: footprint side" % where)
    if comp["kind"] == "component":
        want = (comp["rotation"] + (180 if bottom else 0)) % 360
        got = fp.GetOrientationDegrees() % 360
        check(abs((got - want + 180) % 360 - 180) < 1e-6,
              "%s: orientation %s, the document's rotation %s" % (where, got, comp["rotation"]))
    kicad_pads = {}
    for p in fp.Pads():
        kicad_pads.setdefault(p.GetNumber(), []).append(p)
    check(sum(len(v) for v in kicad_pads.values()) == len(pads), "%s: %d pads" % (where, len(pads)))
    for pad in pads:
        candidates = kicad_pads.get(pad["name"], [])
        match = [p for p in candidates if near_point(p.GetPosition(), pad["x"], pad["y"])]
        check(match, "%s: pad %s not at %s within 1 nm: %s" % (
            where, pad["name"], at(pad["x"], pad["y"]),
            [(c.GetPosition().x, c.GetPosition().y) for c in candidates]))
        for p in match:
            want_net = (pad.get("net") or {}).get("name") or ""
            check(p.GetNetname() == want_net, "%s: pad %s on net '%s', not '%s'" % (where, pad["name"], p.GetNetname(), want_net))


def check_board(path, doc, edge_name, user_rows):
    board = pcbnew.LoadBoard(path)
    origin = board.GetDesignSettings().GetAuxOrigin()
    ORIGIN[:] = [origin.x, origin.y]
    check(board.GetDesignSettings().GetGridOrigin() == origin, "%s: the grid origin is the host's origin" % path)
    edge = None
    if edge_name:
        for l in doc["board"]["layers"]:
            if l["name"].lower() == edge_name.lower():
                edge = l["id"]
    rows, count, planes = copper_rows(doc, doc["objects"], edge)
    rows.update(FIXED)
    by_name = {l["name"].lower(): l["id"] for l in doc["board"]["layers"]}
    for row in user_rows:
        host, kicad = row.rsplit("=", 1)
        rows[by_name[host.strip().lower()]] = None if kicad.strip().lower() == "none" else kicad.strip()
    check(board.GetCopperLayerCount() == count,
          "%s: %d copper layers, the stack gives %d" % (path, board.GetCopperLayerCount(), count))
    want = expected_board(doc, rows, planes, edge)
    got = found_board(board)
    for key in sorted(set(want) | set(got), key=str):
        check(want[key] == got[key], "%s: %s on %s: %d in KiCad, %d in the document" % (path, key[0], key[1], got[key], want[key]))

    # Footprints: components by designator, free pads by their name.
    footprints = list(board.GetFootprints())
    by_ref = {}
    for fp in footprints:
        by_ref.setdefault(fp.GetReference(), []).append(fp)
    comps = [o for o in doc["objects"] if o["kind"] == "component"]
    free = [o for o in doc["objects"] if o["kind"] == "pad"]
    check(len(footprints) == len(comps) + len(free),
          "%s: %d footprints, the document has %d components and %d free pads" % (path, len(footprints), len(comps), len(free)))
    for c in comps:
        ref = c["designator"][0]["text"] if c["designator"] else ""
        candidates = by_ref.get(ref, [])
        pads = [p for p in c["primitives"] if p["kind"] == "pad"]
        fp = next((f for f in candidates if near_point(f.GetPosition(), c["x"], c["y"])), None)
        check(fp is not None, "%s: no footprint %s at the component's place" % (path, ref))
        if fp is None:
            continue
        check_footprint(fp, c, pads, "%s %s" % (path, ref))
        # The component's own lines, arcs, texts and areas, layer by layer.
        want_fp = Counter()
        for p in c["primitives"]:
            row = rows.get(p.get("layer", {}).get("id"))
            if p["kind"] in ("track", "arc") and edge is not None and p["layer"]["id"] == edge:
                row = "Edge.Cuts"
            if p["kind"] in ("track", "arc", "fill", "polygon") and row:
                want_fp[("shape", row)] += 1
            elif p["kind"] == "text" and row:
                want_fp[("text", row)] += 1
        got_fp = Counter()
        for g in fp.GraphicalItems():
            got_fp[("text" if g.GetClass() == "MTEXT" else "shape", LAYER_NAMES.get(g.GetLayer()))] += 1
        check(want_fp == got_fp, "%s %s: footprint items %s, the document's %s" % (path, ref, dict(got_fp), dict(want_fp)))
        for role, field in (("designator", fp.Reference()), ("comment", fp.Value())):
            if c[role]:
                check(field.GetText() == c[role][0]["text"], "%s %s: %s text" % (path, ref, role))
                # A text whose layer is left out stands hidden on the silk screen.
                shown = c[role + "Visible"] and bool(rows.get(c[role][0]["layer"]["id"]))
                check(field.IsVisible() == shown, "%s %s: %s shown or hidden" % (path, ref, role))
    for pad in free:
        candidates = [f for f in by_ref.get(pad["name"], []) if near_point(f.GetPosition(), pad["x"], pad["y"])]
        check(len(candidates) == 1, "%s: free pad %s as one footprint" % (path, pad["name"]))
        if candidates:
            check_footprint(candidates[0], pad, [pad], "%s free pad %s" % (path, pad["name"]))

    # Every arc runs where the host's runs: centre, radius, ends and sweep.
    check_arcs(board, doc, rows, path)
    check_texts(board, doc, rows, path)
    check_vias_and_zones(board, doc, rows, planes, path)

    # KiCad's design-rule check runs on the board with its rules file: it
    # answers false when the file does not parse.
    report = path.replace(".kicad_pcb", ".drc.txt")
    check(pcbnew.WriteDRCReport(board, report, pcbnew.EDA_UNITS_MILLIMETRES, True),
          "%s: KiCad's design-rule check could not run (is %s a rules file KiCad reads?)" % (
              path, os.path.basename(path.replace(".kicad_pcb", ".kicad_dru"))))

    # Nets and their classes.
    names = {n["name"] for n in doc["objects"] if n["kind"] == "net"}
    kicad_nets = {n for n in board.GetNetsByName().keys() if str(n)}
    check(names <= {str(n) for n in kicad_nets}, "%s: nets %s missing" % (path, names - {str(n) for n in kicad_nets}))
    first_class = {}
    for cl in [o for o in doc["objects"] if o["kind"] == "class" and o["memberKind"] == 0]:
        for m in cl["members"]:
            first_class.setdefault(m, cl["name"])
    for net, cls in first_class.items():
        info = board.FindNet(net)
        if info is not None:
            check(info.GetNetClassName() == cls, "%s: net %s in class %s, not %s" % (path, net, info.GetNetClassName(), cls))


def check_library(folder, doc):
    ORIGIN[:] = [0, 0]
    names = sorted(pcbnew.FootprintEnumerate(folder))
    comps = doc["library"]
    check(len(names) == len(comps), "%s: %d footprints for %d library components" % (folder, len(names), len(comps)))
    origin = 500000000  # the importer's library origin, 50000 mil
    for c in comps:
        if c["name"] not in names:
            failures.append("%s: no footprint %s" % (folder, c["name"]))
            continue
        fp = pcbnew.FootprintLoad(folder, c["name"])
        pads = [dict(p, x=p["x"] - origin, y=p["y"] - origin) for p in c["objects"] if p["kind"] == "pad"]
        check_footprint(fp, {"kind": "library", "x": 0, "y": 0}, pads, "%s %s" % (folder, c["name"]))


def main():
    bin_dir, source = sys.argv[1], sys.argv[2]
    options = sys.argv[3:]
    work = tempfile.mkdtemp(prefix="kicad_export_")
    try:
        name = os.path.basename(source)
        copy = os.path.join(work, name)
        shutil.copy(source, copy)
        stem = os.path.splitext(name)[0]
        env = dict(os.environ, PCBIMPORT_APPDATA=os.path.join(work, "appdata"))
        library = name.lower().endswith(".lia")
        if library:
            args = ["run", "LoadKIVOPCB", "LoadKIVOPCBLibrary", "FileName=" + copy]
        else:
            args = ["import", copy]
        args += ["--quiet", "--json", stem + ".json", "--kicad", stem + ".kicad_pcb"] + options
        run = subprocess.run([os.path.join(bin_dir, "pcbhost")] + args, cwd=work, env=env,
                             capture_output=True, text=True)
        if run.returncode != 0:
            sys.exit("pcbhost %s answered %d:\n%s%s" % (" ".join(args), run.returncode, run.stdout, run.stderr))
        with open(os.path.join(work, stem + ".json"), encoding="utf-8") as f:
            doc = json.load(f)
        edge = options[options.index("--kicad-edge") + 1] if "--kicad-edge" in options else None
        if library:
            check_library(os.path.join(work, stem + ".pretty"), doc)
        else:
            rows = [options[i + 1] for i, o in enumerate(options) if o == "--kicad-layer"]
            check_board(os.path.join(work, stem + ".kicad_pcb"), doc, edge, rows)
            for ext in (".kicad_dru", ".kicad_pro"):
                check(os.path.isfile(os.path.join(work, stem + ext)), "%s%s written" % (stem, ext))
    finally:
        shutil.rmtree(work, ignore_errors=True)
        shutil.rmtree(KICAD_HOME, ignore_errors=True)
    for f in failures:
        print("FAILED: " + f)
    print("%s: %s" % (name, "loaded by KiCad as the document has it" if not failures else "%d differences" % len(failures)))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
