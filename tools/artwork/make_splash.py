#!/usr/bin/python3
"""Draws the splash picture (resources/images/Splash.png): a map sheet with
contour lines around two summits, a dashed route and the program's name.
Run again after changing it: /usr/bin/python3 tools/artwork/make_splash.py (Debian's python3-pil)"""
import math
import os
import sys

from PIL import Image, ImageDraw, ImageFont

W, H, S = 480, 300, 3  # drawn at three times the size, then reduced


def ring(cx, cy, rx, ry, wobble, phase):
    pts = []
    for i in range(240):
        a = 2 * math.pi * i / 240
        r = 1 + wobble * (0.55 * math.sin(3 * a + phase) + 0.45 * math.cos(5 * a - phase))
        pts.append(((cx + rx * r * math.cos(a)) * S, (cy + ry * r * math.sin(a)) * S))
    return pts


def main(out):
    img = Image.new("RGB", (W * S, H * S), (244, 239, 217))
    d = ImageDraw.Draw(img)
    # The sea along the bottom.
    sea = [(0, 250 * S)] + [(x * S, (250 + 6 * math.sin(x / 37.0)) * S) for x in range(0, W + 1, 4)] + [(W * S, H * S), (0, H * S)]
    d.polygon(sea, fill=(140, 195, 224))
    brown = (154, 107, 52)
    for cx, cy, n, phase in ((140, 182, 4, 0.4), (350, 160, 5, 1.9)):
        for k in range(n, 0, -1):
            pts = ring(cx, cy, 20 * k, 14 * k, 0.06, phase + k * 0.3)
            d.line(pts + [pts[0]], fill=brown, width=(3 if k % 5 == 0 else 2) * S // 1)
    # A dashed route from the coast to the higher summit.
    route = [(40 + t * 310 + 30 * math.sin(t * 5), 262 - t * 102 - 20 * math.sin(t * 3)) for t in [i / 200 for i in range(201)]]
    for i in range(0, 200, 8):
        seg = [(x * S, y * S) for x, y in route[i:i + 5]]
        d.line(seg, fill=(210, 35, 42), width=4 * S)
    ex, ey = route[-1]
    d.ellipse(((ex - 6) * S, (ey - 6) * S, (ex + 6) * S, (ey + 6) * S), fill=(210, 35, 42))
    # The frame and the name.
    d.rectangle((2 * S, 2 * S, (W - 3) * S, (H - 3) * S), outline=(91, 74, 46), width=4 * S)
    font_dir = "/usr/share/fonts/truetype/dejavu/"
    big = ImageFont.truetype(font_dir + "DejaVuSerif-Bold.ttf", 44 * S)
    small = ImageFont.truetype(font_dir + "DejaVuSans.ttf", 15 * S)
    d.text((24 * S, 22 * S), "Orograf", font=big, fill=(91, 74, 46))
    d.text((26 * S, 76 * S), "Topographic maps of New Zealand", font=small, fill=(91, 74, 46))
    img = img.resize((W, H), Image.LANCZOS)
    img.save(out, optimize=True)


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "../../resources/images/Splash.png"))
