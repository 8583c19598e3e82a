#!/usr/bin/env python3
"""Draws every picture of gui/Resources with ImageMagick's convert.

Usage: python3 gui/Resources/tools/draw_pictures.py [output folder]
(default: the Resources folder beside this script). Needs ImageMagick and the
DejaVu fonts (Debian: imagemagick, fonts-dejavu-core).

Each picture is drawn on a canvas four times its final size and scaled down,
which gives smooth edges. Metadata (dates) are left out so that a redraw gives
the same files.
"""
import math
import os
import subprocess
import sys

SUPER = 4
HERE = os.path.dirname(os.path.abspath(__file__))
OUT = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(HERE)
FONT_DIR = "/usr/share/fonts/truetype/dejavu"


def font(name):
    path = os.path.join(FONT_DIR, name + ".ttf")
    return path if os.path.exists(path) else name.replace("DejaVuSans", "DejaVu-Sans")


BOLD = font("DejaVuSans-Bold")
CONDENSED_BOLD = font("DejaVuSansCondensed-Bold")

OUTLINE = "#33373d"


def render(name, width, height, ops):
    """ops: convert arguments drawn on a transparent canvas of 4x the final size."""
    cmd = ["convert", "-size", f"{width * SUPER}x{height * SUPER}", "xc:none"]
    cmd += ops
    cmd += ["-filter", "Triangle", "-resize", f"{width}x{height}!", "-strip",
            "-define", "png:exclude-chunks=date,time", f"PNG32:{os.path.join(OUT, name)}"]
    subprocess.run(cmd, check=True)


def pts(points):
    return " ".join(f"{x:.1f},{y:.1f}" for x, y in points)


def draw(fill, stroke="none", width=0, *shapes):
    ops = ["-fill", fill, "-stroke", stroke, "-strokewidth", str(width)]
    for shape in shapes:
        ops += ["-draw", shape]
    return ops


def text(txt, size, fill, x, y, fnt=BOLD, gravity="NorthWest", stroke="none", sw=0):
    return ["-font", fnt, "-pointsize", str(size), "-fill", fill, "-stroke", stroke,
            "-strokewidth", str(sw), "-gravity", gravity, "-annotate", f"{x:+d}{y:+d}", txt,
            "-gravity", "NorthWest"]


def rotate(points, cx, cy, degrees):
    a = math.radians(degrees)
    c, s = math.cos(a), math.sin(a)
    return [(cx + (x - cx) * c - (y - cy) * s, cy + (x - cx) * s + (y - cy) * c) for x, y in points]


def gear(cx, cy, outer, inner, hole, teeth, fill, stroke=OUTLINE, width=4):
    corners = []
    for i in range(teeth):
        base = 2 * math.pi * i / teeth
        step = 2 * math.pi / teeth
        for frac, r in ((0.0, inner), (0.12, outer), (0.45, outer), (0.57, inner)):
            a = base + frac * step
            corners.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return (draw(fill, stroke, width, f"polygon {pts(corners)}")
            + draw("#ffffff", stroke, width, f"circle {cx},{cy} {cx + hole},{cy}"))


def arrow(x0, y, x1, shaft, head, fill, stroke=OUTLINE, width=3):
    """A horizontal arrow from x0 to x1 (tip) at height y."""
    d = 1 if x1 > x0 else -1
    neck = x1 - d * head
    p = [(x0, y - shaft), (neck, y - shaft), (neck, y - head), (x1, y), (neck, y + head),
         (neck, y + shaft), (x0, y + shaft)]
    return draw(fill, stroke, width, f"polygon {pts(p)}")


def down_arrow(x, y0, y1, shaft, head, fill, stroke=OUTLINE, width=3):
    neck = y1 - head
    p = [(x - shaft, y0), (x + shaft, y0), (x + shaft, neck), (x + head, neck), (x, y1),
         (x - head, neck), (x - shaft, neck)]
    return draw(fill, stroke, width, f"polygon {pts(p)}")


def floppy(x, y, s, body="#2f5ea8"):
    """A floppy disk in the square (x, y, s)."""
    k = s / 104.0
    return (draw(body, "#1c3a6b", 4, f"roundrectangle {x},{y} {x + s},{y + s} {8 * k},{8 * k}")
            + draw("#d5dae2", "#1c3a6b", 3, f"rectangle {x + 24 * k},{y} {x + 80 * k},{y + 34 * k}")
            + draw(body, "none", 0, f"rectangle {x + 62 * k},{y + 6 * k} {x + 74 * k},{y + 28 * k}")
            + draw("#ffffff", "#1c3a6b", 3, f"rectangle {x + 16 * k},{y + 52 * k} {x + 88 * k},{y + s}")
            + draw("none", "#9aa7bb", 3, f"line {x + 26 * k},{y + 68 * k} {x + 78 * k},{y + 68 * k}",
                   f"line {x + 26 * k},{y + 84 * k} {x + 78 * k},{y + 84 * k}"))


def magnifier(extra):
    return (draw("#6b4a2b", OUTLINE, 4, f"polygon {pts(rotate([(66, 74), (114, 74), (114, 90), (66, 90)], 66, 82, 45))}")
            + draw("#dcefff", "#3a4f6a", 10, "circle 52,52 52,14")
            + extra)


# ---------------------------------------------------------------- tool-bar icons
def icons():
    render("fileopen.png", 32, 32,
           draw("#d39e1c", "#7a5a0c", 4, "polygon 10,28 46,28 54,38 110,38 110,106 10,106")
           + draw("#f7cd4c", "#7a5a0c", 4, "polygon 26,56 122,56 104,106 8,106"))

    render("filesave.png", 32, 32, floppy(12, 12, 104))

    render("load settings.png", 32, 32,
           gear(74, 74, 48, 36, 14, 9, "#9aa4b1")
           + down_arrow(30, 6, 70, 9, 22, "#3aa04a"))

    render("Save settings.png", 32, 32,
           gear(52, 52, 46, 34, 13, 9, "#9aa4b1")
           + floppy(66, 66, 58))

    render("exit.png", 32, 32,
           draw("#f1ede6", "#6b4a2b", 5, "rectangle 14,10 74,118")
           + draw("#9a6535", "#5a3a1a", 4, "polygon 14,10 52,22 52,124 14,118")
           + draw("#f2d36b", "none", 0, "circle 44,70 48,70")
           + arrow(62, 64, 124, 9, 24, "#d23a2a"))

    plug_connected = (
        draw("none", "#3c3f44", 8, "line 2,60 26,60")
        + draw("#8b939e", OUTLINE, 4, "roundrectangle 24,36 62,84 6,6")
        + draw("#d8dde3", OUTLINE, 3, "rectangle 62,46 80,54", "rectangle 62,66 80,74")
        + draw("#8b939e", OUTLINE, 4, "roundrectangle 74,30 106,90 6,6")
        + draw("none", "#3c3f44", 8, "line 106,60 126,60"))
    render("Connect.png", 32, 32,
           plug_connected + draw("#2fae49", "#1d6b2d", 3, "circle 64,104 64,118")
           + draw("none", "#ffffff", 5, "polyline 57,104 62,110 72,98"))

    render("Disconnect.png", 32, 32,
           draw("none", "#3c3f44", 8, "line 2,60 18,60")
           + draw("#8b939e", OUTLINE, 4, "roundrectangle 16,36 50,84 6,6")
           + draw("#d8dde3", OUTLINE, 3, "rectangle 50,46 66,54", "rectangle 50,66 66,74")
           + draw("#8b939e", OUTLINE, 4, "roundrectangle 82,30 112,90 6,6")
           + draw("none", "#3c3f44", 8, "line 112,60 126,60")
           + draw("#d23a2a", "#7c1c12", 3, "circle 73,104 73,119")
           + draw("none", "#ffffff", 5, "line 66,97 80,111", "line 80,97 66,111"))

    render("Zoom.png", 32, 32,
           magnifier(draw("none", "#2f5ea8", 9, "line 32,52 72,52", "line 52,32 52,72")))

    render("ZoomHome.png", 32, 32,
           magnifier(draw("#e9a13b", "#8a5a14", 3, "polygon 28,52 52,30 76,52")
                     + draw("#ffffff", "#8a5a14", 3, "rectangle 34,52 70,74")
                     + draw("#8a5a14", "none", 0, "rectangle 47,60 57,74")))

    lines = []
    for i in range(1, 4):
        p = 12 + i * 26
        lines += [f"line {p},12 {p},116", f"line 12,{p} 116,{p}"]
    render("grid.png", 32, 32,
           draw("#ffffff", "none", 0, "rectangle 12,12 116,116")
           + draw("none", "#7d8aa0", 3, *lines)
           + draw("none", OUTLINE, 6, "rectangle 12,12 116,116"))

    eraser = rotate([(52, 54), (116, 54), (116, 90), (52, 90)], 84, 72, -35)
    sleeve = rotate([(52, 54), (74, 54), (74, 90), (52, 90)], 84, 72, -35)
    render("ClearView.png", 32, 32,
           draw("#ffffff", OUTLINE, 4, "rectangle 6,8 98,96")
           + draw("none", "#2f7fd0", 6, "polyline 12,80 30,54 48,66 66,30 90,44")
           + draw("#f08aa0", "#8a3a4c", 4, f"polygon {pts(eraser)}")
           + draw("#4a7ec8", "#24456e", 4, f"polygon {pts(sleeve)}"))

    render("settings.png", 32, 32, gear(64, 64, 58, 44, 18, 10, "#8f9aa8"))

    render("help.png", 32, 32,
           draw("#2f6fc8", "#1c447c", 5, "circle 64,64 64,8")
           + text("?", 80, "#ffffff", 0, 4, gravity="Center"))

    render("start.png", 32, 32,
           draw("#2fae49", "#1d6b2d", 5, "circle 64,64 64,8")
           + draw("#ffffff", "none", 0, "polygon 50,36 94,64 50,92"))

    render("stop.png", 32, 32,
           draw("#d23a2a", "#7c1c12", 5, "circle 64,64 64,8")
           + draw("#ffffff", "none", 0, "roundrectangle 42,42 86,86 4,4"))

    render("check.png", 32, 32,
           draw("none", "#2fae49", 18, "polyline 14,66 48,98 114,28"))

    render("Warning1.png", 32, 32,
           draw("#f5c400", "#6b5400", 6, "polygon 64,8 122,116 6,116")
           + draw("#222222", "none", 0, "polygon 58,42 70,42 67,88 61,88", "circle 64,101 64,108"))


# ------------------------------------------------------------- probe pictures
def probe(cx, top, body_w, body_h, housing, edge, stripe, mark=None, k=1.0, label=None):
    """A stick-shaped probe: USB plug at the top, vented housing, sensor tip below."""
    x0, x1 = cx - body_w / 2, cx + body_w / 2
    plug_w = body_w * 0.5
    plug_h = body_h * 0.22
    body_top = top + plug_h
    body_bottom = body_top + body_h
    ops = draw("#c9ced6", "#5b6068", 3 * k,
               f"rectangle {cx - plug_w / 2},{top} {cx + plug_w / 2},{body_top + 4 * k}")
    ops += draw("#5b6068", "none", 0,
                f"rectangle {cx - plug_w / 4 - 4 * k},{top + plug_h * 0.3} {cx - plug_w / 4 + 4 * k},{top + plug_h * 0.55}",
                f"rectangle {cx + plug_w / 4 - 4 * k},{top + plug_h * 0.3} {cx + plug_w / 4 + 4 * k},{top + plug_h * 0.55}")
    ops += draw(housing, edge, 4 * k, f"roundrectangle {x0},{body_top} {x1},{body_bottom} {14 * k},{14 * k}")
    band_top, band_bottom = body_top + body_h * 0.12, body_top + body_h * 0.28
    ops += draw(stripe, "none", 0, f"rectangle {x0 + 2 * k},{band_top} {x1 - 2 * k},{band_bottom}")
    if label:
        txt, size, colour = label
        ops += text(txt, size, colour, 0, int((band_top + band_bottom) / 2 - cx), gravity="Center")
    vents = []
    for i in range(4):
        y = body_top + body_h * (0.58 + i * 0.09)
        vents.append(f"line {cx - body_w * 0.28},{y} {cx + body_w * 0.28},{y}")
    ops += draw("none", edge, 4 * k, *vents)
    ops += draw("#e0463a", "#7c1c12", 2 * k, f"circle {cx},{body_top + body_h * 0.42} {cx + body_w * 0.09},{body_top + body_h * 0.42}")
    if mark:
        ops += mark
    return ops


def pictures():
    # Window icon: the probe on a rounded tile, readable down to 16 px.
    render("HQX01.png", 64, 64,
           draw("#1f4f8f", "#12325c", 6, "roundrectangle 6,6 250,250 44,44")
           + probe(128, 26, 96, 170, "#f2f4f7", "#12325c", "#d8000c", k=1.0))

    # Company logo text.
    render("KorvaneGmbH.png", 116, 24,
           draw("#d8000c", "none", 0, "roundrectangle 2,6 86,90 12,12")
           + text("K", 72, "#ffffff", 16, 8, fnt=BOLD)
           + text("KORVANE", 46, "#d8000c", 96, 24, fnt=BOLD)
           + text("GmbH", 32, "#5f6368", 356, 40, fnt=CONDENSED_BOLD))

    # Product pictures of the two hardware revisions: first revision light grey,
    # revision B dark blue with a "B" badge.
    render("HQX01_product.png", 96, 96,
           probe(192, 24, 150, 240, "#e6e8eb", "#4a4f57", "#d8000c", k=1.4,
                 label=("HQX01", 34, "#ffffff")))
    badge = (draw("#f5c400", "#6b5400", 5, "circle 276,300 276,256")
             + text("B", 60, "#12325c", 84, 108, gravity="Center"))
    render("HQX01B_product.png", 96, 96,
           probe(192, 24, 150, 240, "#1f4f8f", "#0d2648", "#f5c400", mark=badge, k=1.4,
                 label=("HQX01", 34, "#12325c")))


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    icons()
    pictures()
