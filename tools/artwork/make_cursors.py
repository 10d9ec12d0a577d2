#!/usr/bin/python3
"""Draws the drawing tools' cursors (resources/images/Pencil.png, eraser.png,
nudge.png, Line.png, bignudge.png): 32 x 32 pictures with a transparent
background, each drawn round its hot spot (pencil: its tip at (8, 31); the
others centred on (15, 15), counted from the top-left).
Run again after changing it: /usr/bin/python3 tools/artwork/make_cursors.py (Debian's python3-pil)"""
import os
import sys

from PIL import Image, ImageDraw

N, S = 32, 8  # drawn at eight times the size, then reduced
BLACK = (0, 0, 0, 255)
WHITE = (255, 255, 255, 255)


def canvas():
    img = Image.new("RGBA", (N * S, N * S), (0, 0, 0, 0))
    return img, ImageDraw.Draw(img)


def sc(points):
    return [((x + 0.5) * S, (y + 0.5) * S) for x, y in points]


def outlined_line(d, pts, width):
    d.line(sc(pts), fill=WHITE, width=int((width + 2) * S), joint="curve")
    d.line(sc(pts), fill=BLACK, width=int(width * S), joint="curve")


def ring(d, cx, cy, r, width):
    for colour, w in ((WHITE, width + 2), (BLACK, width)):
        d.ellipse(((cx - r + 0.5) * S, (cy - r + 0.5) * S, (cx + r + 0.5) * S, (cy + r + 0.5) * S),
                  outline=colour, width=int(w * S))


def dot(d, cx, cy, r=1.2):
    d.ellipse(((cx - r - 1 + 0.5) * S, (cy - r - 1 + 0.5) * S, (cx + r + 1 + 0.5) * S, (cy + r + 1 + 0.5) * S),
              fill=WHITE)
    d.ellipse(((cx - r + 0.5) * S, (cy - r + 0.5) * S, (cx + r + 0.5) * S, (cy + r + 0.5) * S), fill=BLACK)


def pencil():
    img, d = canvas()
    # The body from the tip (8, 31) up and to the right.
    body = [(12, 24), (27, 6), (31, 10), (16, 28)]
    d.polygon(sc(body), fill=(250, 200, 60, 255), outline=BLACK, width=S)
    d.polygon(sc([(8, 31), (12, 24), (16, 28)]), fill=(235, 205, 160, 255), outline=BLACK, width=S)
    d.polygon(sc([(8, 31), (9.8, 27.6), (11.2, 29.2)]), fill=BLACK)
    d.line(sc([(25, 8), (29, 12)]), fill=BLACK, width=S)
    return img


def eraser():
    img, d = canvas()
    block = [(5, 19), (17, 5), (26, 12), (14, 26)]
    d.polygon(sc(block), fill=(240, 140, 160, 255), outline=BLACK, width=S)
    d.line(sc([(9, 14), (18, 21)]), fill=BLACK, width=S)
    dot(d, 15, 15)
    return img


def nudge():
    img, d = canvas()
    ring(d, 15, 15, 10, 1.5)
    dot(d, 15, 15)
    return img


def bignudge():
    img, d = canvas()
    ring(d, 15, 15, 14, 2.5)
    ring(d, 15, 15, 6, 1)
    dot(d, 15, 15)
    return img


def line():
    img, d = canvas()
    outlined_line(d, [(15, 3), (15, 11)], 1)
    outlined_line(d, [(15, 19), (15, 27)], 1)
    outlined_line(d, [(3, 15), (11, 15)], 1)
    outlined_line(d, [(19, 15), (27, 15)], 1)
    outlined_line(d, [(19, 11), (29, 1)], 1.5)
    dot(d, 15, 15, 1)
    return img


def main(folder):
    for name, draw in (("Pencil.png", pencil), ("eraser.png", eraser), ("nudge.png", nudge),
                       ("Line.png", line), ("bignudge.png", bignudge)):
        draw().resize((N, N), Image.LANCZOS).save(os.path.join(folder, name))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "resources", "images"))
