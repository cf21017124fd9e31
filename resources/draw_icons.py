#!/usr/bin/python3
"""Draws the program's icon, the banner's lightning bolt on a dark tile, for
the desktop's hicolor theme: resources/icons/<N>x<N>/brindlex.png for the
sizes menus and file managers ask for, and resources/icons/scalable/brindlex.svg.

Needs Debian's python3-pil. The build does not run this script: the icons it
writes are committed beside it. Run it again after changing the picture:

    /usr/bin/python3 resources/draw_icons.py
"""

import os

from PIL import Image, ImageDraw, ImageFilter

from draw_banner import bolt_points

HERE = os.path.dirname(os.path.abspath(__file__))
SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
# The bolt's box in bolt_points() is 46 x 96.
BOLT_W, BOLT_H = 46, 96
TILE = (8, 10, 24)          # the banner's black, a little blue
GLOW = (40, 110, 255)       # the banner's outer glow
RIM = (150, 200, 255)       # the banner's inner glow
BOLT_TOP = (255, 250, 200)  # the bolt's gradient, as in the banner
BOLT_FOOT = (255, 160, 20)


def layout(size):
    """The tile's corner radius and the bolt's scale and offset at one size."""
    radius = size * 0.18
    scale = size * 0.80 / BOLT_H
    x = (size - BOLT_W * scale) / 2
    y = (size - BOLT_H * scale) / 2
    return radius, scale, x, y


def draw_png(size):
    # Drawn four times larger and scaled down, for smooth edges.
    big = size * 4
    radius, scale, x, y = layout(big)
    icon = Image.new("RGBA", (big, big), (0, 0, 0, 0))
    ImageDraw.Draw(icon).rounded_rectangle([0, 0, big - 1, big - 1], radius=radius, fill=TILE + (255,))

    bolt = Image.new("L", (big, big), 0)
    ImageDraw.Draw(bolt).polygon(bolt_points(x, y, scale), fill=255)
    # Small icons have no room for a halo: there it only blurs the shape.
    if size >= 32:
        for colour, blur, strength in ((GLOW, big * 0.05, 2.2), (RIM, big * 0.015, 1.6)):
            halo = bolt.filter(ImageFilter.GaussianBlur(blur)).point(lambda v, s=strength: min(255, int(v * s)))
            icon.paste(Image.new("RGBA", (big, big), colour + (255,)), (0, 0), halo)
    else:
        rim = bolt.filter(ImageFilter.MaxFilter(2 * (big // 32) + 1))
        icon.paste(Image.new("RGBA", (big, big), RIM + (255,)), (0, 0), rim)

    fill = Image.new("RGBA", (big, big))
    paint = ImageDraw.Draw(fill)
    for row in range(big):
        t = min(1.0, max(0.0, (row - y) / (BOLT_H * scale)))
        paint.line([(0, row), (big, row)], fill=tuple(int(a + (b - a) * t) for a, b in zip(BOLT_TOP, BOLT_FOOT)) + (255,))
    icon.paste(fill, (0, 0), bolt)

    # The tile's corners stay clear after the glow.
    corners = Image.new("L", (big, big), 0)
    ImageDraw.Draw(corners).rounded_rectangle([0, 0, big - 1, big - 1], radius=radius, fill=255)
    icon.putalpha(corners)
    return icon.resize((size, size), Image.LANCZOS)


def svg():
    size = 256
    radius, scale, x, y = layout(size)
    points = " ".join(f"{px:.2f},{py:.2f}" for px, py in bolt_points(x, y, scale))
    hexa = lambda c: "#%02x%02x%02x" % c
    return f"""<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="{size}" height="{size}" viewBox="0 0 {size} {size}">
  <defs>
    <linearGradient id="bolt" x1="0" y1="{y:.2f}" x2="0" y2="{y + BOLT_H * scale:.2f}" gradientUnits="userSpaceOnUse">
      <stop offset="0" stop-color="{hexa(BOLT_TOP)}"/>
      <stop offset="1" stop-color="{hexa(BOLT_FOOT)}"/>
    </linearGradient>
    <filter id="glow" x="-50%" y="-50%" width="200%" height="200%">
      <feGaussianBlur stdDeviation="{size * 0.035:.2f}"/>
    </filter>
    <clipPath id="tile">
      <rect width="{size}" height="{size}" rx="{radius:.2f}"/>
    </clipPath>
  </defs>
  <rect width="{size}" height="{size}" rx="{radius:.2f}" fill="{hexa(TILE)}"/>
  <g clip-path="url(#tile)">
    <polygon points="{points}" fill="{hexa(GLOW)}" filter="url(#glow)"/>
    <polygon points="{points}" fill="none" stroke="{hexa(RIM)}" stroke-width="{size * 0.012:.2f}" stroke-linejoin="round"/>
    <polygon points="{points}" fill="url(#bolt)"/>
  </g>
</svg>
"""


def draw():
    written = []
    for size in SIZES:
        folder = os.path.join(HERE, "icons", f"{size}x{size}")
        os.makedirs(folder, exist_ok=True)
        path = os.path.join(folder, "brindlex.png")
        draw_png(size).save(path, "PNG", optimize=True)
        written.append(path)
    folder = os.path.join(HERE, "icons", "scalable")
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, "brindlex.svg")
    with open(path, "w", encoding="utf-8") as out:
        out.write(svg())
    written.append(path)
    return written


if __name__ == "__main__":
    print("\n".join(draw()))
