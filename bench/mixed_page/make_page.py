#!/usr/bin/env python3
"""Writes the mixed page of the Ghostscript comparison (bench/mixed_page/compare) twice from one
description: mixed_page.trv, the job script trvhost plays, with its picture photo.png, and
mixed_page.ps, the same page in PostScript for Ghostscript with the same picture inside it.

The page: lines and filled shapes in black and grey, a grey square seen through a two-rectangle
clip, a photograph drawn at its own size and stretched, and a paragraph in each of two TrueType
faces (DejaVu Sans and DejaVu Serif, both sent to the printer as soft fonts).  Coordinates are
600 dpi pixels from the top left of Letter's printable area, which starts 100 pixels in from the
paper's left and top edges.

The photograph is made, not taken, so that the benchmark ships no outside file: colour gradients,
a soft disc and a fixed pseudo-random grain, which is what makes a photograph hard for run-length
coders.  Run this again only to change the page; the files it writes are kept beside it."""
import base64
import math
import os
import struct
import zlib

PHOTO_WIDTH, PHOTO_HEIGHT = 256, 192

LINES = [
    ("300,300 4500,300", 1),
    ("300,400 4500,400", 12),
    ("300,600 900,900 1500,600 2100,900 2700,600", 4),
]
# (points, fill colour, outline width or 0)
SHAPES = [
    ("300,1200 1500,1200 1500,2000 300,2000", 0x000000, 0),
    ("2000,2000 2800,1200 3600,2000", 0x808080, 6),
    ("3900,1200 4500,1200 4500,2000 3900,2000", 0x404040, 0),
]
CLIP_SQUARE = "300,2400 2300,2400 2300,4000 300,4000"
CLIP_RECTS = [(300, 2400, 1300, 3200), (1300, 3200, 2300, 4000)]
PHOTOS = [(2600, 2400, None, None), (2600, 2650, 1920, 1440)]

SANS = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
SERIF = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"
PARAGRAPH = [
    "The quick brown fox jumps over the lazy dog; 0123456789.",
    "Pack my box with five dozen liquor jugs, then post it today.",
    "Sphinx of black quartz, judge my vow: how vexingly quick!",
    "Bright vixens jump; dozy fowl quack. Waltz, nymph, for jigs.",
]
# (font file, PostScript name, first baseline)
TEXT_BLOCKS = [(SANS, "DejaVuSans", 4500), (SERIF, "DejaVuSerif", 5200)]
TEXT_SIZE, TEXT_LEADING, TEXT_LEFT = 100, 150, 300


def photo_rows():
    seed = 12345
    rows = []
    for y in range(PHOTO_HEIGHT):
        row = bytearray()
        for x in range(PHOTO_WIDTH):
            seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
            grain = ((seed >> 16) % 7) - 3
            sky = y / PHOTO_HEIGHT
            hill = 0.5 + 0.5 * math.sin(x / 37.0) * math.cos(y / 23.0)
            sun = max(0.0, 1.0 - math.hypot(x - 210, y - 80) / 60.0)
            r = 60 + 120 * sky + 70 * sun + 20 * hill
            g = 90 + 80 * hill + 60 * sun - 30 * sky
            b = 200 - 110 * sky + 30 * hill
            row += bytes(max(0, min(255, int(v + grain))) for v in (r, g, b))
        rows.append(bytes(row))
    return rows


def png(rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + row for row in rows)
    header = struct.pack(">IIBBBBB", PHOTO_WIDTH, PHOTO_HEIGHT, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
            chunk(b"IEND", b""))


def trv_script():
    out = ["# The mixed page of the Ghostscript comparison (bench/mixed_page/compare), written by",
           "# make_page.py with mixed_page.ps, the same page in PostScript.",
           'start-doc name="Mixed page"', "start-page"]
    for points, width in LINES:
        out.append(f'path points="{points}" pen=0 width={width}')
    for points, fill, outline in SHAPES:
        pen = f" pen=0 width={outline}" if outline else ""
        out.append(f'path points="{points}" close fill=0x{fill:06X}{pen}')
    clip = " ".join(",".join(str(v) for v in rect) for rect in CLIP_RECTS)
    out.append(f'path points="{CLIP_SQUARE}" close fill=0xC0C0C0 clip="{clip}"')
    for x, y, w, h in PHOTOS:
        size = f" w={w} h={h}" if w else ""
        out.append(f'bitmap file="photo.png" x={x} y={y}{size}')
    for font, _, top in TEXT_BLOCKS:
        for i, line in enumerate(PARAGRAPH):
            out.append(f'text "{line}" x={TEXT_LEFT} y={top + i * TEXT_LEADING} size={TEXT_SIZE} font="{font}"')
    out += ["send-page", "end-doc"]
    return "\n".join(out) + "\n"


def ps_points(points):
    pairs = [p.split(",") for p in points.split()]
    path = [f"{pairs[0][0]} {pairs[0][1]} moveto"] + [f"{x} {y} lineto" for x, y in pairs[1:]]
    return " ".join(path)


def ps_grey(colour):
    return f"{(colour & 0xFF) / 255:.4f} setgray"


def ps_string(text):
    return "(" + text.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)") + ")"


def ps_page(rows):
    out = ["%!PS-Adobe-3.0",
           "%%Title: Mixed page",
           "%%BoundingBox: 0 0 612 792",
           "%%Pages: 1",
           "%%EndComments",
           "% The mixed page of the Ghostscript comparison, written by make_page.py with mixed_page.trv.",
           "%%Page: 1 1",
           "<< /PageSize [612 792] >> setpagedevice",
           "% 600 dpi pixels from the printable area's top left, y downwards.",
           "0 792 translate 0.12 -0.12 scale 100 100 translate",
           "1 setlinejoin 1 setlinecap"]
    for points, width in LINES:
        out.append(f"0 setgray {width} setlinewidth newpath {ps_points(points)} stroke")
    for points, fill, outline in SHAPES:
        out.append(f"{ps_grey(fill)} newpath {ps_points(points)} closepath fill")
        if outline:
            out.append(f"0 setgray {outline} setlinewidth newpath {ps_points(points)} closepath stroke")
    out.append("gsave newpath")
    for left, top, right, bottom in CLIP_RECTS:
        out.append(f"{left} {top} moveto {right} {top} lineto {right} {bottom} lineto {left} {bottom} lineto closepath")
    out.append(f"clip newpath {ps_grey(0xC0C0C0)} {ps_points(CLIP_SQUARE)} closepath fill grestore")
    for font, name, top in TEXT_BLOCKS:
        out.append(f"0 setgray /{name} findfont [{TEXT_SIZE} 0 0 -{TEXT_SIZE} 0 0] makefont setfont")
        for i, line in enumerate(PARAGRAPH):
            out.append(f"{TEXT_LEFT} {top + i * TEXT_LEADING} moveto {ps_string(line)} show")
    data = base64.a85encode(zlib.compress(b"".join(rows), 9), wrapcol=76, adobe=False).decode("ascii")
    out.append("/PhotoData currentfile /ASCII85Decode filter /FlateDecode filter /ReusableStreamDecode filter")
    out.append(data + "~>")
    out.append("def")
    for x, y, w, h in PHOTOS:
        w, h = (w or PHOTO_WIDTH), (h or PHOTO_HEIGHT)
        out.append(f"gsave {x} {y} translate {w} {h} scale /DeviceRGB setcolorspace")
        out.append(f"<< /ImageType 1 /Width {PHOTO_WIDTH} /Height {PHOTO_HEIGHT} /BitsPerComponent 8"
                   f" /Decode [0 1 0 1 0 1] /ImageMatrix [{PHOTO_WIDTH} 0 0 {PHOTO_HEIGHT} 0 0]"
                   " /DataSource PhotoData dup 0 setfileposition >> image grestore")
    out += ["showpage", "%%EOF"]
    return "\n".join(out) + "\n"


def main():
    folder = os.path.dirname(os.path.abspath(__file__))
    rows = photo_rows()
    with open(os.path.join(folder, "photo.png"), "wb") as out:
        out.write(png(rows))
    with open(os.path.join(folder, "mixed_page.trv"), "w") as out:
        out.write(trv_script())
    with open(os.path.join(folder, "mixed_page.ps"), "w") as out:
        out.write(ps_page(rows))


if __name__ == "__main__":
    main()
