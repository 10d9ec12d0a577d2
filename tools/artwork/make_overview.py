#!/usr/bin/python3
"""Draws the overview picture (resources/images/Overview.png): a plain sea
background with the New Zealand Map Grid's 100 km lines over the rectangle the
overview spans, NZMG east 2 000 000 to 3 040 000 m and north 5 300 000 to
6 800 000 m, and a rough outline of the main islands. No pure red: the spot
drawn over it is found by that colour.
Run again after changing it: /usr/bin/python3 tools/artwork/make_overview.py (Debian's python3-pil)"""
import os
import sys

from PIL import Image, ImageDraw

W, H, S = 208, 300, 4  # drawn at four times the size, then reduced
WEST, EAST_SPAN, NORTH, NORTH_SPAN = 2000000, 1040000, 6800000, 1500000

# Rough outlines in NZMG kilometres (east, north), clockwise.
NORTH_ISLAND = [(2485, 6755), (2540, 6700), (2600, 6640), (2680, 6550), (2730, 6520), (2800, 6500), (2880, 6520),
                (2960, 6500), (2950, 6400), (2880, 6320), (2840, 6230), (2790, 6140), (2720, 6050), (2660, 5990),
                (2640, 5985), (2610, 6030), (2580, 6100), (2560, 6150), (2490, 6180), (2470, 6230), (2540, 6290),
                (2600, 6330), (2640, 6420), (2620, 6500), (2570, 6560), (2520, 6640), (2470, 6720)]
SOUTH_ISLAND = [(2500, 6020), (2560, 6010), (2620, 5980), (2600, 5900), (2560, 5830), (2510, 5760), (2480, 5740),
                (2420, 5700), (2380, 5640), (2320, 5560), (2230, 5480), (2160, 5440), (2100, 5450), (2070, 5500),
                (2090, 5570), (2160, 5640), (2240, 5720), (2310, 5800), (2380, 5880), (2440, 5960)]
STEWART_ISLAND = [(2110, 5430), (2150, 5420), (2160, 5380), (2120, 5350), (2090, 5380)]


def pixel(east_km, north_km):
    return ((east_km * 1000 - WEST) / EAST_SPAN * W * S, (NORTH - north_km * 1000) / NORTH_SPAN * H * S)


def main(out):
    img = Image.new("RGB", (W * S, H * S), (196, 222, 236))
    d = ImageDraw.Draw(img)
    for outline in (NORTH_ISLAND, SOUTH_ISLAND, STEWART_ISLAND):
        d.polygon([pixel(e, n) for e, n in outline], fill=(226, 232, 196), outline=(120, 130, 90))
    grid = (90, 110, 150)
    for east in range(2000, 3041, 100):
        x, _ = pixel(east, 0)
        d.line([(x, 0), (x, H * S)], fill=grid, width=S // 2)
    for north in range(5300, 6801, 100):
        _, y = pixel(0, north)
        d.line([(0, y), (W * S, y)], fill=grid, width=S // 2)
    d.rectangle((0, 0, W * S - 1, H * S - 1), outline=(60, 70, 90), width=S)
    img = img.resize((W, H), Image.LANCZOS)
    # The spot is the only pure red the overview shows.
    pixels = img.load()
    for yy in range(H):
        for xx in range(W):
            if pixels[xx, yy] == (255, 0, 0):
                pixels[xx, yy] = (254, 0, 0)
    img.save(out, optimize=True)


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "../../resources/images/Overview.png"))
