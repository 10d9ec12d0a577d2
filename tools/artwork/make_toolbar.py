#!/usr/bin/python3
"""Draws the toolbar pictures (resources/images/<Name>.png, 32 x 32 with
transparency): printer, preview, the two page orientations, back and
forward arrows, zoom lenses, the stop sign and "3D" (the drawing tools
show their cursors, drawn by make_cursors.py).
Run again after changing it: /usr/bin/python3 tools/artwork/make_toolbar.py (Debian's python3-pil)"""
import os
import sys

from PIL import Image, ImageDraw, ImageFont

N, S = 32, 4  # drawn at four times the size, then reduced
INK = (52, 58, 64, 255)
PAPER = (250, 250, 246, 255)
BLUE = (38, 110, 190, 255)
RED = (205, 40, 45, 255)
GREEN = (40, 150, 70, 255)


def px(*v):
    return [c * S for c in v]


def page(d, x0, y0, x1, y1):
    d.rectangle(px(x0, y0, x1, y1), fill=PAPER, outline=INK, width=2 * S)
    for y in range(y0 + 5, y1 - 3, 4):
        d.line(px(x0 + 4, y, x1 - 4, y), fill=(150, 150, 150, 255), width=S)


def printer(d):
    d.rectangle(px(9, 3, 23, 12), fill=PAPER, outline=INK, width=2 * S)
    d.rounded_rectangle(px(3, 11, 29, 24), radius=3 * S, fill=(120, 128, 136, 255), outline=INK, width=2 * S)
    d.rectangle(px(9, 19, 23, 29), fill=PAPER, outline=INK, width=2 * S)
    d.ellipse(px(24, 14, 27, 17), fill=GREEN)


def preview(d):
    page(d, 4, 2, 22, 28)
    d.ellipse(px(13, 12, 27, 26), fill=(200, 225, 245, 200), outline=INK, width=2 * S)
    d.line(px(25, 24, 30, 30), fill=INK, width=3 * S)


def arrow(d, left):
    pts = [(4, 16), (15, 5), (15, 11), (28, 11), (28, 21), (15, 21), (15, 27)]
    if not left:
        pts = [(32 - x, y) for x, y in pts]
    d.polygon([(x * S, y * S) for x, y in pts], fill=BLUE, outline=INK, width=2 * S)


def lens(d, plus):
    d.ellipse(px(3, 3, 21, 21), fill=(225, 238, 250, 255), outline=INK, width=2 * S)
    d.line(px(19, 19, 29, 29), fill=INK, width=4 * S)
    d.line(px(7, 12, 17, 12), fill=INK, width=3 * S)
    if plus:
        d.line(px(12, 7, 12, 17), fill=INK, width=3 * S)


def stop(d):
    pts = [(11, 3), (21, 3), (29, 11), (29, 21), (21, 29), (11, 29), (3, 21), (3, 11)]
    d.polygon([(x * S, y * S) for x, y in pts], fill=RED, outline=INK, width=2 * S)
    d.rectangle(px(9, 14, 23, 18), fill=PAPER)


def text3d(img):
    # The letters drawn large on their own and scaled into the picture.
    small = Image.new("L", (13, 8), 0)
    ImageDraw.Draw(small).text((0, -2), "3D", fill=255, font=ImageFont.load_default())
    big = small.resize((13 * S, 8 * S), Image.NEAREST)
    img.paste(Image.new("RGBA", big.size, PAPER), (8 * S, 19 * S), big)


PICTURES = {
    "Print.png": printer,
    "PrintPreview.png": preview,
    "Portrait.png": lambda d: page(d, 8, 3, 24, 29),
    "Landscape.png": lambda d: page(d, 2, 8, 30, 24),
    "Back.png": lambda d: arrow(d, True),
    "Forward.png": lambda d: arrow(d, False),
    "ScaleIn.png": lambda d: lens(d, True),
    "ScaleOut.png": lambda d: lens(d, False),
    "StopDrawing.png": stop,
}


def main(folder):
    for name, draw in PICTURES.items():
        img = Image.new("RGBA", (N * S, N * S), (0, 0, 0, 0))
        draw(ImageDraw.Draw(img))
        img.resize((N, N), Image.LANCZOS).save(os.path.join(folder, name))
    img = Image.new("RGBA", (N * S, N * S), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    d.polygon([(x * S, y * S) for x, y in [(2, 28), (11, 11), (16, 17), (22, 6), (30, 28)]],
              fill=(150, 120, 80, 255), outline=INK, width=2 * S)
    d.rectangle(px(7, 18, 22, 28), fill=INK)
    text3d(img)
    img.resize((N, N), Image.LANCZOS).save(os.path.join(folder, "3D.png"))


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "resources", "images"))
