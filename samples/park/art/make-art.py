#!/usr/bin/env python3
"""Draws the park's pictures: the park and the cat house backgrounds, the six cats and the UI atlas.

The PNGs and atlas files it writes are committed beside the game (Assets/Art, Assets/UI), so
building and playing need nothing of this; run it again only to change the art:

    python3 samples/park/art/make-art.py        (needs pycairo: apt-get install python3-cairo)
"""
import json
import math
import os
import random

import cairo

HERE = os.path.dirname(os.path.abspath(__file__))
ASSETS = os.path.join(HERE, "..", "Assets")
W, H = 540, 960  # the park's reference screen, 100 pixels a world unit


def rgb(hexcode, a=1.0):
    hexcode = hexcode.lstrip("#")
    return tuple(int(hexcode[i:i + 2], 16) / 255 for i in (0, 2, 4)) + (a,)


def fill(cr, colour):
    cr.set_source_rgba(*colour)
    cr.fill()


def ellipse(cr, x, y, rx, ry):
    cr.save()
    cr.translate(x, y)
    cr.scale(rx, ry)
    cr.arc(0, 0, 1, 0, 2 * math.pi)
    cr.restore()


def rounded(cr, x, y, w, h, r):
    cr.new_sub_path()
    cr.arc(x + w - r, y + r, r, -math.pi / 2, 0)
    cr.arc(x + w - r, y + h - r, r, 0, math.pi / 2)
    cr.arc(x + r, y + h - r, r, math.pi / 2, math.pi)
    cr.arc(x + r, y + r, r, math.pi, 3 * math.pi / 2)
    cr.close_path()


# ---- the park ---------------------------------------------------------------------------------

def tree(cr, x, y, s):
    ellipse(cr, x, y + 34 * s, 30 * s, 9 * s)
    fill(cr, rgb("3f7a33", 0.35))
    cr.rectangle(x - 6 * s, y, 12 * s, 36 * s)
    fill(cr, rgb("7a5230"))
    for dx, dy, r, c in ((-16, -8, 24, "3e8e3a"), (16, -8, 24, "3e8e3a"), (0, -26, 28, "4aa045"), (0, -4, 26, "469b41")):
        cr.arc(x + dx * s, y + dy * s, r * s, 0, 2 * math.pi)
        fill(cr, rgb(c))
    cr.arc(x - 8 * s, y - 34 * s, 9 * s, 0, 2 * math.pi)
    fill(cr, rgb("7cc46b", 0.8))


def flower(cr, x, y, colour):
    for k in range(5):
        a = k * 2 * math.pi / 5
        cr.arc(x + 4 * math.cos(a), y + 4 * math.sin(a), 3.2, 0, 2 * math.pi)
        fill(cr, rgb(colour))
    cr.arc(x, y, 2.4, 0, 2 * math.pi)
    fill(cr, rgb("ffd84a"))


def bench(cr, x, y):
    cr.rectangle(x, y, 70, 10)
    fill(cr, rgb("a56a3a"))
    cr.rectangle(x, y - 16, 70, 8)
    fill(cr, rgb("b97a45"))
    for lx in (x + 6, x + 58):
        cr.rectangle(lx, y + 10, 6, 14)
        fill(cr, rgb("6f4526"))


def cat_house_building(cr, x, y):
    # A little cottage with a cat-ear roof: the door the cats use to go in.
    cr.rectangle(x, y, 130, 90)
    fill(cr, rgb("f3d9b1"))
    cr.move_to(x - 14, y + 4)
    cr.line_to(x + 65, y - 62)
    cr.line_to(x + 144, y + 4)
    cr.close_path()
    fill(cr, rgb("c2553f"))
    for ex in (x + 22, x + 108):  # ears
        cr.move_to(ex - 14, y - 20 - (0 if ex < x + 65 else 0))
        cr.line_to(ex, y - 52)
        cr.line_to(ex + 14, y - 20)
        cr.close_path()
        fill(cr, rgb("a9432f"))
    cr.arc(x + 65, y + 62, 22, math.pi, 0)
    cr.line_to(x + 87, y + 90)
    cr.line_to(x + 43, y + 90)
    cr.close_path()
    fill(cr, rgb("7a4a2c"))
    cr.rectangle(x + 12, y + 22, 26, 24)
    fill(cr, rgb("9fd3f0"))
    cr.rectangle(x + 92, y + 22, 26, 24)
    fill(cr, rgb("9fd3f0"))
    # a paw print sign over the door
    cr.arc(x + 65, y + 24, 7, 0, 2 * math.pi)
    fill(cr, rgb("7a4a2c"))
    for k in range(3):
        cr.arc(x + 57 + k * 8, y + 13, 3, 0, 2 * math.pi)
        fill(cr, rgb("7a4a2c"))


def park():
    s = cairo.ImageSurface(cairo.FORMAT_ARGB32, W, H)
    cr = cairo.Context(s)
    g = cairo.LinearGradient(0, 0, 0, H)
    g.add_color_stop_rgb(0, *rgb("8fd16f")[:3])
    g.add_color_stop_rgb(1, *rgb("5fae4f")[:3])
    cr.set_source(g)
    cr.paint()
    rnd = random.Random(7)
    for _ in range(900):  # tufts of grass
        x, y = rnd.uniform(0, W), rnd.uniform(0, H)
        cr.move_to(x, y)
        cr.line_to(x + rnd.uniform(-3, 3), y - rnd.uniform(4, 8))
        cr.set_source_rgba(*rgb("4d9a3f", 0.5))
        cr.set_line_width(1.5)
        cr.stroke()
    # the winding path the cats walk along
    cr.set_line_cap(cairo.LINE_CAP_ROUND)
    cr.move_to(-20, 620)
    cr.curve_to(150, 560, 120, 420, 270, 400)
    cr.curve_to(420, 380, 420, 260, 560, 230)
    cr.set_source_rgba(*rgb("e8d3a2"))
    cr.set_line_width(46)
    cr.stroke_preserve()
    cr.set_source_rgba(*rgb("f2e2b8"))
    cr.set_line_width(34)
    cr.stroke()
    # the pond
    ellipse(cr, 400, 520, 112, 58)
    fill(cr, rgb("4a93c9"))
    ellipse(cr, 400, 516, 100, 48)
    fill(cr, rgb("6db5e3"))
    for lx, ly in ((360, 505), (445, 530), (410, 500)):
        ellipse(cr, lx, ly, 12, 6)
        fill(cr, rgb("6fbf5a"))
    ellipse(cr, 380, 500, 28, 5)
    fill(cr, rgb("ffffff", 0.35))
    for x, y, c in ((60, 470, "ff8fb1"), (90, 500, "ffffff"), (220, 560, "c79bff"), (480, 420, "ff8fb1"),
                    (30, 350, "ffffff"), (250, 300, "ff6f61"), (300, 620, "ffffff"), (500, 640, "c79bff"),
                    (140, 260, "ff6f61"), (200, 650, "ff8fb1"), (330, 330, "ffffff"), (70, 640, "ff6f61")):
        flower(cr, x, y, c)
    tree(cr, 70, 200, 1.2)
    tree(cr, 470, 150, 1.0)
    tree(cr, 500, 330, 0.8)
    tree(cr, 30, 560, 0.9)
    bench(cr, 180, 480)
    cat_house_building(cr, 200, 150)
    s.write_to_png(os.path.join(ASSETS, "Art", "park.png"))


def house():
    s = cairo.ImageSurface(cairo.FORMAT_ARGB32, W, H)
    cr = cairo.Context(s)
    cr.rectangle(0, 0, W, 560)
    fill(cr, rgb("f6e3c4"))
    for x in range(0, W, 36):  # wallpaper stripes
        cr.rectangle(x, 0, 14, 560)
        fill(cr, rgb("f0d6ae"))
    for y in range(560, H, 48):  # floorboards
        cr.rectangle(0, y, W, 48)
        fill(cr, rgb("b57a4a") if (y // 48) % 2 else rgb("c08655"))
        cr.rectangle(0, y + 46, W, 2)
        fill(cr, rgb("8e5c35"))
    cr.rectangle(0, 548, W, 14)
    fill(cr, rgb("8e5c35"))
    # a window with the night sky
    rounded(cr, 300, 150, 170, 150, 14)
    fill(cr, rgb("8e5c35"))
    cr.rectangle(312, 162, 146, 126)
    fill(cr, rgb("27406b"))
    cr.arc(420, 200, 18, 0, 2 * math.pi)
    fill(cr, rgb("fff2b3"))
    for sx, sy in ((340, 190), (370, 250), (440, 260), (330, 270)):
        cr.arc(sx, sy, 2, 0, 2 * math.pi)
        fill(cr, rgb("ffffff"))
    cr.rectangle(383, 162, 4, 126)
    fill(cr, rgb("8e5c35"))
    # a framed fish picture and a shelf with yarn
    rounded(cr, 80, 170, 120, 90, 8)
    fill(cr, rgb("a0673b"))
    cr.rectangle(90, 180, 100, 70)
    fill(cr, rgb("bfe3f5"))
    ellipse(cr, 140, 215, 30, 14)
    fill(cr, rgb("f08a4b"))
    cr.move_to(166, 215)
    cr.line_to(182, 202)
    cr.line_to(182, 228)
    cr.close_path()
    fill(cr, rgb("f08a4b"))
    cr.rectangle(60, 380, 180, 12)
    fill(cr, rgb("8e5c35"))
    for bx, c in ((90, "e45b7a"), (140, "5b8de4"), (190, "f2c14e")):
        cr.arc(bx, 362, 18, 0, 2 * math.pi)
        fill(cr, rgb(c))
        cr.set_source_rgba(1, 1, 1, 0.5)
        cr.set_line_width(2)
        cr.arc(bx, 362, 11, 0.3, 2.5)
        cr.stroke()
    # a rug and three cushions for napping
    ellipse(cr, 270, 760, 230, 90)
    fill(cr, rgb("d9675b"))
    ellipse(cr, 270, 760, 200, 72)
    fill(cr, rgb("e88a6e"))
    for cx, cy, c in ((130, 720, "7fb7e6"), (290, 800, "b58be0"), (420, 700, "8fd18a")):
        ellipse(cr, cx, cy, 70, 30)
        fill(cr, rgb(c))
        ellipse(cr, cx, cy - 6, 56, 20)
        fill(cr, rgb("ffffff", 0.25))
    s.write_to_png(os.path.join(ASSETS, "Art", "house.png"))


# ---- the cats ---------------------------------------------------------------------------------

# Six cats you can tell apart: fur, the darker marks, the belly, and how the marks are laid out.
CATS = [
    ("mochi", "f5a04a", "d9782a", "fff1dc", "stripes"),   # ginger tabby
    ("tofu", "f7f4ee", "d8d2c6", "ffffff", "plain"),       # white
    ("sesame", "3b3b44", "26262c", "f7f7f7", "tuxedo"),    # black and white
    ("miso", "9aa3ad", "6f7883", "dfe3e8", "stripes"),     # grey tabby
    ("biscuit", "f2e6d0", "6b4a3a", "fff8ec", "points"),   # cream with dark points
    ("pepper", "f7f1e6", "e08a3c", "2f2f35", "calico"),    # calico: white, orange and black
]
CELL_W, CELL_H = 120, 100
HEAD = 64


def cat_body(cr, fur, dark, belly, pattern, mood):
    """A cat facing right in a 120 × 100 cell: mood "walk" (standing), "nap" (curled up) or "head"."""
    if mood == "nap":
        ellipse(cr, 60, 72, 46, 22)
        fill(cr, rgb(fur))
        cr.arc(92, 66, 19, 0, 2 * math.pi)
        fill(cr, rgb(fur))
        for ex in (82, 100):
            cr.move_to(ex - 7, 52)
            cr.line_to(ex, 40)
            cr.line_to(ex + 7, 52)
            cr.close_path()
            fill(cr, rgb(dark if pattern in ("points", "calico") else fur))
        cr.set_source_rgba(*rgb("333333"))
        cr.set_line_width(2)
        for ex in (86, 98):
            cr.arc(ex, 66, 4, 0.2, math.pi - 0.2)
            cr.stroke()
        cr.move_to(16, 76)
        cr.curve_to(4, 90, 40, 96, 70, 92)
        cr.set_source_rgba(*rgb(dark if pattern != "plain" else fur))
        cr.set_line_width(9)
        cr.set_line_cap(cairo.LINE_CAP_ROUND)
        cr.stroke()
        if pattern == "calico":
            ellipse(cr, 46, 66, 14, 9)
            fill(cr, rgb(dark))
            ellipse(cr, 70, 76, 10, 7)
            fill(cr, rgb(belly))
        return
    if mood == "walk":
        walking_body(cr, fur, dark, belly, pattern)
    head(cr, fur, dark, belly, pattern)


def walking_body(cr, fur, dark, belly, pattern):
    ellipse(cr, 58, 92, 40, 5)
    fill(cr, rgb("000000", 0.18))
    # tail
    cr.move_to(22, 60)
    cr.curve_to(2, 50, 6, 22, 18, 18)
    cr.set_line_cap(cairo.LINE_CAP_ROUND)
    cr.set_line_width(9)
    cr.set_source_rgba(*rgb(dark if pattern in ("points", "tuxedo", "calico") else fur))
    cr.stroke()
    # legs
    for lx in (30, 44, 68, 82):
        rounded(cr, lx - 5, 62, 11, 28, 5)
        fill(cr, rgb(dark if pattern == "points" else fur))
        if pattern == "tuxedo":
            rounded(cr, lx - 5, 82, 11, 8, 4)
            fill(cr, rgb(belly))
    # body
    ellipse(cr, 56, 58, 36, 20)
    fill(cr, rgb(fur))
    ellipse(cr, 60, 66, 24, 9)
    fill(cr, rgb(belly))
    if pattern == "stripes":
        cr.set_source_rgba(*rgb(dark))
        cr.set_line_width(4)
        for k in range(4):
            x = 36 + k * 12
            cr.move_to(x, 40)
            cr.curve_to(x + 3, 48, x - 2, 54, x + 1, 60)
            cr.stroke()
    if pattern == "calico":
        ellipse(cr, 42, 52, 14, 10)
        fill(cr, rgb(dark))
        ellipse(cr, 68, 48, 11, 8)
        fill(cr, rgb(belly))


def head(cr, fur, dark, belly, pattern):
    hx, hy = 90, 40
    for ex, sgn in ((hx - 12, -1), (hx + 12, 1)):
        cr.move_to(ex - 9, hy - 8)
        cr.line_to(ex + 3 * sgn, hy - 30)
        cr.line_to(ex + 9, hy - 8)
        cr.close_path()
        fill(cr, rgb(dark if pattern in ("points", "tuxedo") else fur))
        cr.move_to(ex - 4, hy - 10)
        cr.line_to(ex + 2 * sgn, hy - 22)
        cr.line_to(ex + 4, hy - 10)
        cr.close_path()
        fill(cr, rgb("f4a7b0"))
    cr.arc(hx, hy, 20, 0, 2 * math.pi)
    fill(cr, rgb(fur))
    if pattern == "points":
        ellipse(cr, hx, hy + 6, 13, 11)
        fill(cr, rgb(dark, 0.85))
    if pattern == "tuxedo":
        ellipse(cr, hx, hy + 10, 11, 9)
        fill(cr, rgb(belly))
    if pattern == "calico":
        cr.arc(hx - 9, hy - 8, 10, 0, 2 * math.pi)
        fill(cr, rgb(dark))
    if pattern == "stripes":
        cr.set_source_rgba(*rgb(dark))
        cr.set_line_width(3)
        for dx in (-6, 0, 6):
            cr.move_to(hx + dx, hy - 19)
            cr.line_to(hx + dx, hy - 12)
            cr.stroke()
    eye = "3aa655" if pattern != "points" else "3b82d6"
    for ex in (hx - 8, hx + 8):
        ellipse(cr, ex, hy - 2, 4, 5)
        fill(cr, rgb(eye))
        ellipse(cr, ex, hy - 2, 1.5, 4)
        fill(cr, rgb("111111"))
    cr.move_to(hx - 3, hy + 6)
    cr.line_to(hx + 3, hy + 6)
    cr.line_to(hx, hy + 9)
    cr.close_path()
    fill(cr, rgb("e2727f"))
    cr.set_source_rgba(*rgb("444444", 0.7))
    cr.set_line_width(1)
    for sgn in (-1, 1):
        for dy in (-2, 2):
            cr.move_to(hx + 6 * sgn, hy + 8)
            cr.line_to(hx + 24 * sgn, hy + 8 + dy * 2)
            cr.stroke()


def cats():
    sprites = []
    s = cairo.ImageSurface(cairo.FORMAT_ARGB32, CELL_W * 6, CELL_H * 2 + HEAD)
    cr = cairo.Context(s)
    for i, (name, fur, dark, belly, pattern) in enumerate(CATS):
        for row, mood in enumerate(("walk", "nap")):
            cr.save()
            cr.translate(i * CELL_W, row * CELL_H)
            cat_body(cr, fur, dark, belly, pattern, mood)
            cr.restore()
            sprites.append({"name": f"{name}_{mood}", "rect": [i * CELL_W, row * CELL_H, CELL_W, CELL_H], "pivot": [0.5, 0.1]})
        # the head for the list: the walking cat's head, cut out and centred
        cr.save()
        cr.rectangle(i * CELL_W, 2 * CELL_H, HEAD, HEAD)
        cr.clip()
        cr.translate(i * CELL_W + HEAD / 2 - 90 * 1.3, 2 * CELL_H + HEAD / 2 + 4 - 40 * 1.3)
        cr.scale(1.3, 1.3)
        cat_body(cr, fur, dark, belly, pattern, "head")
        cr.restore()
        sprites.append({"name": f"{name}_head", "rect": [i * CELL_W, 2 * CELL_H, HEAD, HEAD]})
    s.write_to_png(os.path.join(ASSETS, "Art", "cats.png"))
    with open(os.path.join(ASSETS, "Art", "cats.spriteatlas"), "w") as f:
        json.dump({"tag": "Cats", "texture": "Assets/Art/cats.png", "sprites": sprites}, f, indent=1)
        f.write("\n")


# ---- the UI atlas -----------------------------------------------------------------------------

def ui():
    sprites = []
    s = cairo.ImageSurface(cairo.FORMAT_ARGB32, 384, 128)
    cr = cairo.Context(s)

    def slot(i, row=0):
        return i * 64, row * 64

    # 0: the cream panel with a brown rim (nine-sliced)
    x, y = slot(0)
    rounded(cr, x + 2, y + 2, 60, 60, 18)
    fill(cr, rgb("8a5a35"))
    rounded(cr, x + 6, y + 6, 52, 52, 14)
    fill(cr, rgb("fff4df"))
    sprites.append({"name": "panel", "rect": [x, y, 64, 64], "border": [22, 22, 22, 22]})
    # 1-3: buttons, a light top over a darker lip
    for i, (top, lip) in enumerate((("7cc95f", "4f9a3b"), ("ffae4a", "d9822a"), ("6fb2ee", "3f82c4")), start=1):
        x, y = slot(i)
        rounded(cr, x + 2, y + 6, 60, 56, 16)
        fill(cr, rgb(lip))
        rounded(cr, x + 2, y + 2, 60, 52, 16)
        fill(cr, rgb(top))
        rounded(cr, x + 8, y + 6, 48, 14, 7)
        fill(cr, rgb("ffffff", 0.25))
        sprites.append({"name": ["", "button_green", "button_orange", "button_blue"][i], "rect": [x, y, 64, 64],
                        "border": [20, 20, 20, 20]})
    # 4: a list row
    x, y = slot(4)
    rounded(cr, x + 2, y + 2, 60, 60, 12)
    fill(cr, rgb("f3ddb9"))
    rounded(cr, x + 4, y + 4, 56, 56, 10)
    fill(cr, rgb("fffaf0"))
    sprites.append({"name": "row", "rect": [x, y, 64, 64], "border": [16, 16, 16, 16]})
    # 5: the dark HUD pill
    x, y = slot(5)
    rounded(cr, x + 2, y + 2, 60, 60, 22)
    fill(cr, rgb("3d2a1e", 0.72))
    sprites.append({"name": "pill", "rect": [x, y, 64, 64], "border": [24, 24, 24, 24]})
    # second row: icons
    x, y = slot(0, 1)  # coin
    cr.arc(x + 32, y + 32, 24, 0, 2 * math.pi)
    fill(cr, rgb("d99a1e"))
    cr.arc(x + 32, y + 30, 22, 0, 2 * math.pi)
    fill(cr, rgb("ffd24a"))
    cr.arc(x + 32, y + 30, 15, 0, 2 * math.pi)
    cr.set_source_rgba(*rgb("e0a92a"))
    cr.set_line_width(3)
    cr.stroke()
    cr.arc(x + 32, y + 33, 5, 0, 2 * math.pi)
    fill(cr, rgb("b97d12"))
    for k in range(3):
        cr.arc(x + 26 + k * 6, y + 25, 2.2, 0, 2 * math.pi)
        fill(cr, rgb("b97d12"))
    sprites.append({"name": "coin", "rect": [x, y, 64, 64]})
    x, y = slot(1, 1)  # fish
    ellipse(cr, x + 28, y + 32, 20, 12)
    fill(cr, rgb("5aa6e0"))
    cr.move_to(x + 44, y + 32)
    cr.line_to(x + 58, y + 20)
    cr.line_to(x + 58, y + 44)
    cr.close_path()
    fill(cr, rgb("3f86c4"))
    ellipse(cr, x + 28, y + 36, 14, 5)
    fill(cr, rgb("bfe3f8"))
    cr.arc(x + 17, y + 29, 3, 0, 2 * math.pi)
    fill(cr, rgb("1d2a3a"))
    sprites.append({"name": "fish", "rect": [x, y, 64, 64]})
    x, y = slot(2, 1)  # food bowl
    ellipse(cr, x + 32, y + 30, 24, 9)
    fill(cr, rgb("b5773f"))
    for k in range(7):
        cr.arc(x + 16 + k * 5.4, y + 28 - (k % 2) * 3, 4, 0, 2 * math.pi)
        fill(cr, rgb("8a5226"))
    cr.move_to(x + 8, y + 32)
    cr.curve_to(x + 12, y + 54, x + 52, y + 54, x + 56, y + 32)
    cr.close_path()
    fill(cr, rgb("e4514f"))
    sprites.append({"name": "bowl", "rect": [x, y, 64, 64]})
    x, y = slot(3, 1)  # video
    rounded(cr, x + 6, y + 14, 52, 36, 8)
    fill(cr, rgb("ffffff"))
    cr.move_to(x + 26, y + 22)
    cr.line_to(x + 42, y + 32)
    cr.line_to(x + 26, y + 42)
    cr.close_path()
    fill(cr, rgb("e4514f"))
    sprites.append({"name": "video", "rect": [x, y, 64, 64]})
    x, y = slot(4, 1)  # close
    cr.arc(x + 32, y + 32, 24, 0, 2 * math.pi)
    fill(cr, rgb("d9534f"))
    cr.set_source_rgba(1, 1, 1, 1)
    cr.set_line_width(6)
    cr.set_line_cap(cairo.LINE_CAP_ROUND)
    for a, b in (((22, 22), (42, 42)), ((42, 22), (22, 42))):
        cr.move_to(x + a[0], y + a[1])
        cr.line_to(x + b[0], y + b[1])
        cr.stroke()
    sprites.append({"name": "close", "rect": [x, y, 64, 64]})
    x, y = slot(5, 1)  # a heart, for the cats' happiness
    cr.move_to(x + 32, y + 52)
    cr.curve_to(x + 4, y + 34, x + 12, y + 8, x + 32, y + 22)
    cr.curve_to(x + 52, y + 8, x + 60, y + 34, x + 32, y + 52)
    fill(cr, rgb("f06b8a"))
    sprites.append({"name": "heart", "rect": [x, y, 64, 64]})
    s.write_to_png(os.path.join(ASSETS, "UI", "ui.png"))
    with open(os.path.join(ASSETS, "UI", "ui.spriteatlas"), "w") as f:
        json.dump({"tag": "UI", "texture": "Assets/UI/ui.png", "sprites": sprites}, f, indent=1)
        f.write("\n")


if __name__ == "__main__":
    park()
    house()
    cats()
    ui()
