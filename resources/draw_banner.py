#!/usr/bin/python3
"""Draws the About page banner, resources/banner.jpg (490 x 120, baseline JPEG).

Needs Debian's python3-pil and fonts-dejavu-core. The build does not run this
script: the JPEG it writes is committed beside it. Run it again after changing
the picture:

    /usr/bin/python3 resources/draw_banner.py
"""

import colorsys
import os

from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageFont

WIDTH, HEIGHT = 490, 120
BAND_TOP = 106  # the dark red band runs from here to the bottom edge
FONT_DIR = "/usr/share/fonts/truetype/dejavu"
HERE = os.path.dirname(os.path.abspath(__file__))


def font(name, size):
    return ImageFont.truetype(os.path.join(FONT_DIR, name), size)


def glow(mask, radius, strength):
    """A soft halo around the white parts of an L mask, brightened so it shows on black."""
    halo = mask.filter(ImageFilter.GaussianBlur(radius))
    return halo.point(lambda v: min(255, int(v * strength)))


def add_layer(base, colour, mask):
    """Paints a flat colour through a mask onto the base picture."""
    layer = Image.new("RGB", base.size, colour)
    base.paste(layer, (0, 0), mask)


def rainbow(size, x0, x1):
    """A left-to-right spectrum from red to violet between x0 and x1, with a light top edge."""
    w, h = size
    img = Image.new("RGB", size)
    px = img.load()
    for x in range(w):
        t = min(1.0, max(0.0, (x - x0) / max(1, x1 - x0)))
        r, g, b = colorsys.hsv_to_rgb(t * 0.80, 0.85, 1.0)
        for y in range(h):
            # A little shine along the top of the letters, darker towards their foot.
            shade = 1.15 - 0.35 * (y / h)
            px[x, y] = tuple(min(255, int(c * 255 * shade)) for c in (r, g, b))
    return img


def bolt_points(x, y, scale):
    # A zig-zag bolt striking down-left, in a 46 x 96 box.
    pts = [(24, 0), (2, 52), (19, 52), (7, 96), (46, 37), (27, 37), (42, 0)]
    return [(x + px * scale, y + py * scale) for px, py in pts]


def draw():
    banner = Image.new("RGB", (WIDTH, HEIGHT), (0, 0, 0))

    # Dark red band along the lower edge, fading in over a few rows.
    band = ImageDraw.Draw(banner)
    for y in range(BAND_TOP, HEIGHT):
        fade = min(1.0, (y - BAND_TOP + 1) / 4)
        band.line([(0, y), (WIDTH, y)], fill=(int(120 * fade), int(8 * fade), int(10 * fade)))

    # Lightning-bolt emblem: blue-white glow, then a yellow-to-white body.
    bolt_mask = Image.new("L", banner.size, 0)
    ImageDraw.Draw(bolt_mask).polygon(bolt_points(16, 6, 1.0), fill=255)
    add_layer(banner, (40, 110, 255), glow(bolt_mask, 7, 2.2))
    add_layer(banner, (150, 200, 255), glow(bolt_mask, 2.5, 1.6))
    bolt_fill = Image.new("RGB", banner.size)
    ImageDraw.Draw(bolt_fill).rectangle([0, 0, WIDTH, HEIGHT], fill=(255, 220, 60))
    for y in range(6, 103):
        t = (y - 6) / 96
        colour = (255, int(250 - 90 * t), int(200 - 180 * t))
        ImageDraw.Draw(bolt_fill).line([(0, y), (90, y)], fill=colour)
    banner.paste(bolt_fill, (0, 0), bolt_mask)

    # Logotype: blue glow from blurred copies of the letters, rainbow fill through
    # the letter shapes, and a thin light rim to keep the letters crisp.
    logo_font = font("DejaVuSans-Bold.ttf", 70)
    text = "Brindlex"
    left, top = 80, 6
    letters = Image.new("L", banner.size, 0)
    ImageDraw.Draw(letters).text((left, top), text, font=logo_font, fill=255)
    box = letters.getbbox()
    add_layer(banner, (0, 60, 255), glow(letters, 9, 2.0))
    add_layer(banner, (60, 150, 255), glow(letters, 3, 1.8))
    rim = letters.filter(ImageFilter.MaxFilter(3))
    add_layer(banner, (200, 230, 255), rim)
    inner = letters.filter(ImageFilter.MinFilter(3))
    banner.paste(rainbow(banner.size, box[0], box[2]), (0, 0), inner)

    # "for Pavanor" at the lower right, in blue, resting on the band.
    small = font("DejaVuSans-Oblique.ttf", 13)
    name_font = font("DejaVuSans-Bold.ttf", 20)
    name = "Pavanor"
    draw_text = ImageDraw.Draw(banner)
    name_w = draw_text.textlength(name, font=name_font)
    name_x = WIDTH - 12 - name_w
    name_y = BAND_TOP - 26
    for_w = draw_text.textlength("for", font=small)
    caption = Image.new("L", banner.size, 0)
    cap_draw = ImageDraw.Draw(caption)
    cap_draw.text((name_x, name_y), name, font=name_font, fill=255)
    cap_draw.text((name_x - for_w - 7, name_y + 6), "for", font=small, fill=255)
    add_layer(banner, (0, 50, 200), glow(caption, 3, 1.5))
    add_layer(banner, (70, 140, 255), caption)

    out = os.path.join(HERE, "banner.jpg")
    banner.save(out, "JPEG", quality=90, progressive=False, optimize=True, subsampling=0)
    return out


if __name__ == "__main__":
    print(draw())
