#!/usr/bin/env python3
"""Draws the program's pictures: the icon (an envelope with a padlock on a blue tile) and the
padlock of the main window, as XPM files that the program compiles in, the icon as SVG for
the desktop, and as an icon file for the Windows program (16, 24, 32, 48 and 256 pixels, with
their partly covered edges partly transparent). The shapes are described once, below, and
rendered with 4x4 supersampling.

What it writes is committed, so that the build needs no picture tool. Run it from this folder
after changing a shape: python3 make-icons.py
"""

import math
import struct
import zlib

BLUE = (0x1F, 0x4E, 0x8C)
WHITE = (0xFF, 0xFF, 0xFF)
LINE = (0x9A, 0xB3, 0xD3)
GOLD = (0xE8, 0xB0, 0x2A)
DARK_GOLD = (0x9C, 0x6B, 0x0B)


def rounded_rect(x, y, w, h, r):
    def inside(px, py):
        cx = min(max(px, x + r), x + w - r)
        cy = min(max(py, y + r), y + h - r)
        return (px - cx) ** 2 + (py - cy) ** 2 <= r * r and x <= px <= x + w and y <= py <= y + h
    return inside


def ring(cx, cy, outer, inner, upper_only=True):
    def inside(px, py):
        d = math.hypot(px - cx, py - cy)
        return inner <= d <= outer and (not upper_only or py <= cy)
    return inside


def bar(x, y, w, h):
    return lambda px, py: x <= px <= x + w and y <= py <= y + h


def thick_line(x1, y1, x2, y2, width):
    def inside(px, py):
        dx, dy = x2 - x1, y2 - y1
        t = max(0.0, min(1.0, ((px - x1) * dx + (py - y1) * dy) / (dx * dx + dy * dy)))
        return math.hypot(px - (x1 + t * dx), py - (y1 + t * dy)) <= width / 2
    return inside


def padlock(x, y, w, h):
    """A padlock filling the box (x, y, w, h): the shackle above, the body below."""
    body_top = y + h * 0.42
    shackle_r = w * 0.34
    shackle_w = w * 0.14
    cx = x + w / 2
    cy = body_top
    return [
        (ring(cx, cy, shackle_r, shackle_r - shackle_w), DARK_GOLD),
        (bar(cx - shackle_r, cy - 0.5, shackle_w, h * 0.06), DARK_GOLD),
        (bar(cx + shackle_r - shackle_w, cy - 0.5, shackle_w, h * 0.06), DARK_GOLD),
        (rounded_rect(x, body_top, w, h - (body_top - y), w * 0.12), GOLD),
        (rounded_rect(cx - w * 0.08, body_top + h * 0.16, w * 0.16, h * 0.22, w * 0.08), DARK_GOLD),
    ]


def icon_layers(size):
    s = size / 48.0
    env_x, env_y, env_w, env_h = 7 * s, 12 * s, 30 * s, 21 * s
    layers = [
        (rounded_rect(1 * s, 1 * s, 46 * s, 46 * s, 8 * s), BLUE),
        (rounded_rect(env_x, env_y, env_w, env_h, 1.5 * s), WHITE),
        (thick_line(env_x + 1 * s, env_y + 1 * s, env_x + env_w / 2, env_y + 12 * s, 1.8 * s), LINE),
        (thick_line(env_x + env_w - 1 * s, env_y + 1 * s, env_x + env_w / 2, env_y + 12 * s, 1.8 * s),
         LINE),
    ]
    return layers + padlock(27 * s, 22 * s, 16 * s, 21 * s)


def coverage(width, height, layers, samples=4):
    """Each pixel as (rgb, covered part) with the colour averaged over the covered samples, or
    None where no layer covers it."""
    pixels = []
    for py in range(height):
        row = []
        for px in range(width):
            colour = [0.0, 0.0, 0.0]
            alpha = 0.0
            for sy in range(samples):
                for sx in range(samples):
                    x = px + (sx + 0.5) / samples
                    y = py + (sy + 0.5) / samples
                    hit = None
                    for inside, rgb in layers:
                        if inside(x, y):
                            hit = rgb
                    if hit is not None:
                        alpha += 1
                        for i in range(3):
                            colour[i] += hit[i]
            if alpha == 0:
                row.append(None)
                continue
            row.append((tuple(c / alpha for c in colour), alpha / (samples * samples)))
        pixels.append(row)
    return pixels


def render(width, height, layers, samples=4):
    """Pixels for an XPM: few colours, and each pixel drawn or not."""
    pixels = []
    for row in coverage(width, height, layers, samples):
        out = []
        for pixel in row:
            # Partly covered edge pixels are blended over the window background of the forms.
            if pixel is None or pixel[1] < 0.5:
                out.append(None)
            else:
                out.append(tuple(int(round(c / 17)) * 17 for c in pixel[0]))
        pixels.append(out)
    return pixels


def write_xpm(name, pixels):
    colours = sorted({p for row in pixels for p in row if p is not None})
    symbols = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
    codes = {None: "  "}
    for i, rgb in enumerate(colours):
        codes[rgb] = symbols[i // len(symbols)] + symbols[i % len(symbols)]
    height, width = len(pixels), len(pixels[0])
    lines = [f'"{width} {height} {len(colours) + 1} 2",', '"   c None",']
    lines += [f'"{codes[rgb]} c #{rgb[0]:02X}{rgb[1]:02X}{rgb[2]:02X}",' for rgb in colours]
    lines += ['"' + "".join(codes[p] for p in row) + '",' for row in pixels]
    lines[-1] = lines[-1].rstrip(",")
    with open(name + ".xpm", "w") as out:
        out.write("/* XPM */\n")
        out.write("/* Made by make-icons.py; edit the shapes there. */\n")
        out.write(f"static const char* const {name.replace('-', '_')}_xpm[] = {{\n")
        out.write("\n".join(lines) + "\n};\n")


def write_svg():
    def rgb(c):
        return f"#{c[0]:02X}{c[1]:02X}{c[2]:02X}"
    x, y, w, h = 27, 22, 16, 21
    body_top = y + h * 0.42
    r = w * 0.34
    sw = w * 0.14
    cx = x + w / 2
    svg = f'''<?xml version="1.0" encoding="UTF-8"?>
<!-- Made by make-icons.py; edit the shapes there. -->
<svg xmlns="http://www.w3.org/2000/svg" width="48" height="48" viewBox="0 0 48 48">
  <rect x="1" y="1" width="46" height="46" rx="8" fill="{rgb(BLUE)}"/>
  <rect x="7" y="12" width="30" height="21" rx="1.5" fill="{rgb(WHITE)}"/>
  <path d="M8 13 L22 24 L36 13" fill="none" stroke="{rgb(LINE)}" stroke-width="1.8"
        stroke-linecap="round" stroke-linejoin="round"/>
  <path d="M{cx - r + sw / 2:.2f} {body_top + 1:.2f} V{body_top:.2f} A{r - sw / 2:.2f} {r - sw / 2:.2f} 0 0 1 {cx + r - sw / 2:.2f} {body_top:.2f} V{body_top + 1:.2f}"
        fill="none" stroke="{rgb(DARK_GOLD)}" stroke-width="{sw:.2f}"/>
  <rect x="{x}" y="{body_top:.2f}" width="{w}" height="{h - (body_top - y):.2f}" rx="{w * 0.12:.2f}" fill="{rgb(GOLD)}"/>
  <rect x="{cx - w * 0.08:.2f}" y="{body_top + h * 0.16:.2f}" width="{w * 0.16:.2f}" height="{h * 0.22:.2f}" rx="{w * 0.08:.2f}" fill="{rgb(DARK_GOLD)}"/>
</svg>
'''
    with open("sekuvo.svg", "w") as out:
        out.write(svg)


def rgba(pixels):
    """Rows of (r, g, b, a) bytes, the edges partly transparent."""
    return [[(0, 0, 0, 0) if p is None else
             tuple(int(round(c)) for c in p[0]) + (int(round(p[1] * 255)),) for p in row]
            for row in pixels]


def png(rows):
    """A PNG of RGBA rows: the form of the large frame of an icon file."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    height, width = len(rows), len(rows[0])
    raw = b"".join(b"\0" + bytes(v for p in row for v in p) for row in rows)
    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def dib(rows):
    """A 32-bit bitmap with its alpha channel and the mask Windows also wants (set bits are
    transparent), both bottom row first: the form of the small frames of an icon file."""
    height, width = len(rows), len(rows[0])
    mask_stride = (width + 31) // 32 * 4
    colour = b"".join(bytes((b, g, r, a)) for row in reversed(rows) for r, g, b, a in row)
    mask = b""
    for row in reversed(rows):
        bits = bytearray(mask_stride)
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bytes(bits)
    header = struct.pack("<IiiHHIIiiII", 40, width, 2 * height, 1, 32, 0, len(colour) + len(mask),
                         0, 0, 0, 0)
    return header + colour + mask


def write_ico(name, sizes):
    """An icon file with a frame of each size, the largest as PNG, as Windows wants them."""
    frames = []
    for size in sizes:
        rows = rgba(coverage(size, size, icon_layers(size)))
        frames.append((size, png(rows) if size >= 256 else dib(rows)))
    offset = 6 + 16 * len(frames)
    directory = struct.pack("<HHH", 0, 1, len(frames))
    for size, data in frames:
        directory += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open(name + ".ico", "wb") as out:
        out.write(directory + b"".join(data for _, data in frames))


if __name__ == "__main__":
    write_xpm("sekuvo", render(48, 48, icon_layers(48)))
    write_ico("sekuvo", [16, 24, 32, 48, 256])
    write_xpm("secure", render(26, 33, padlock(1, 1, 24, 31)))
    write_svg()
