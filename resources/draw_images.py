#!/usr/bin/env python3
"""Draws the toolbar bitmaps and the program icon.

Writes the nine toolbar pictures as uncompressed 16-colour BMP files in the
standard 16-colour palette, the icon "KarWin" as a 32x32 PNG, and the same
icon for the desktop's menus at 16, 32, 48, 64, 128 and 256 pixels and as
SVG (icons/hicolor/<size>/apps/karuno.*), into the directory given
(default: the folder of this script). Everything is drawn
here from simple shapes and a small hand-made letter set; run it again after
changing a drawing and commit the files it writes.

    python3 resources/draw_images.py [OUTPUT_DIR]
"""

import os
import struct
import sys
import zlib

# The standard 16-colour palette, in the order 16-colour bitmaps index it.
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, DARK_RED, LIGHT_GREY, DARK_GREY = 0, 1, 7, 8
RED, GREEN, YELLOW, BLUE, WHITE = 9, 10, 11, 12, 15

# Capitals 5 pixels wide and 9 high ('#' is ink).
LETTERS = {
    "A": [".###.", "#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#", "#...#"],
    "C": [".###.", "#...#", "#....", "#....", "#....", "#....", "#....", "#...#", ".###."],
    "E": ["#####", "#....", "#....", "#....", "####.", "#....", "#....", "#....", "#####"],
    "H": ["#...#", "#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#", "#...#"],
    "L": ["#....", "#....", "#....", "#....", "#....", "#....", "#....", "#....", "#####"],
    "N": ["#...#", "##..#", "##..#", "#.#.#", "#.#.#", "#.#.#", "#..##", "#..##", "#...#"],
    "P": ["####.", "#...#", "#...#", "#...#", "####.", "#....", "#....", "#....", "#...."],
    "R": ["####.", "#...#", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#", "#...#"],
    "S": [".###.", "#...#", "#....", "#....", ".###.", "....#", "....#", "#...#", ".###."],
    "T": ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."],
    "V": ["#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", ".#.#.", "..#..", "..#.."],
    "X": ["#...#", "#...#", ".#.#.", ".#.#.", "..#..", ".#.#.", ".#.#.", "#...#", "#...#"],
    "1": ["..#..", ".##..", "..#..", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."],
    "2": [".###.", "#...#", "....#", "....#", "...#.", "..#..", ".#...", "#....", "#####"],
}
LETTER_HEIGHT = 9


class Canvas:
    def __init__(self, width, height, ground):
        self.width, self.height = width, height
        self.pixels = [[ground] * width for _ in range(height)]

    def put(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y][x] = colour

    def get(self, x, y):
        return self.pixels[y][x]

    def fill(self, inside, colour):
        """Paints every pixel whose centre satisfies inside(x, y)."""
        for y in range(self.height):
            for x in range(self.width):
                if inside(x + 0.5, y + 0.5):
                    self.pixels[y][x] = colour

    def outline(self, inside, colour):
        """Paints the pixels just outside the shape inside(x, y) (4-neighbours)."""
        marks = []
        for y in range(self.height):
            for x in range(self.width):
                if inside(x + 0.5, y + 0.5):
                    continue
                for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                    if inside(x + dx + 0.5, y + dy + 0.5):
                        marks.append((x, y))
                        break
        for x, y in marks:
            self.pixels[y][x] = colour

    def shape(self, inside, face, edge=BLACK):
        self.fill(inside, face)
        self.outline(inside, edge)

    def word(self, text, right, top, colour=BLACK):
        """Writes text in the letter set so that its last column is right - 1."""
        width = len(text) * 6 - 1
        x = right - width
        for ch in text:
            for row, bits in enumerate(LETTERS[ch]):
                for col, bit in enumerate(bits):
                    if bit == "#":
                        self.put(x + col, top + row, colour)
            x += 6


def polygon(points):
    """Even-odd point-in-polygon test for a list of (x, y) corners."""
    def inside(px, py):
        result = False
        j = len(points) - 1
        for i in range(len(points)):
            xi, yi = points[i]
            xj, yj = points[j]
            if (yi > py) != (yj > py):
                cross = (xj - xi) * (py - yi) / (yj - yi) + xi
                if px < cross:
                    result = not result
            j = i
        return result
    return inside


def search_picture(word):
    """The torch with its beam: for SEARCH1, SEARCH2 and ALL."""
    c = Canvas(60, 28, LIGHT_GREY)
    # The beam spreads from the torch's head to the right over the lower part.
    c.fill(polygon([(17, 14), (60, 11), (60, 28), (26, 28)]), YELLOW)
    # The torch lies at the upper left, pointing down to the right.
    body = polygon([(3, 6), (6, 3), (14, 11), (11, 14)])
    head = polygon([(11, 14), (14, 11), (18, 11), (18, 15), (14, 18), (11, 18)])
    c.shape(body, WHITE)
    c.shape(head, RED)
    # The edge between body and head.
    for i in range(4):
        c.put(11 + i, 14 - i, BLACK)
    c.word(word, 59, 18)
    return c


ARROWS = {
    # Corners of a fat arrow inside the box x 3..27, y 3..24.
    "left": [(3, 14), (14, 3), (14, 9), (27, 9), (27, 19), (14, 19), (14, 25)],
    "right": [(27, 14), (16, 3), (16, 9), (3, 9), (3, 19), (16, 19), (16, 25)],
    "up": [(15, 2), (27, 14), (20, 14), (20, 26), (10, 26), (10, 14), (3, 14)],
}


def arrow_picture(direction, word):
    c = Canvas(60, 28, LIGHT_GREY)
    c.shape(polygon(ARROWS[direction]), GREEN)
    c.word(word, 59, 18)
    return c


def raised_frame():
    """GI_OFF: white on the top and left, black on the bottom and right, two
    pixels each; the corners meet on the diagonal."""
    c = Canvas(64, 32, LIGHT_GREY)
    w, h = c.width, c.height
    for y in range(h):
        for x in range(w):
            light = y < 2 or x < 2
            dark = y >= h - 2 or x >= w - 2
            if light and dark:
                # Top right: the white takes the pixels on the diagonal
                # (x + y = w - 1 and w - 2 lie on or above it).
                if y < 2 and x >= w - 2:
                    light = (x - (w - 2)) + y <= 1
                # Bottom left: the black takes them.
                else:
                    light = x + (y - (h - 2)) < 1
                dark = not light
            if light:
                c.put(x, y, WHITE)
            elif dark:
                c.put(x, y, BLACK)
    return c


def sunken_frame():
    """GI_ON: black on the top and left, two pixels, a white band two pixels
    wide inside it; nothing on the bottom and right."""
    c = Canvas(64, 32, LIGHT_GREY)
    for y in range(c.height):
        for x in range(c.width):
            if y < 2 or x < 2:
                c.put(x, y, BLACK)
            elif y < 4 or x < 4:
                c.put(x, y, WHITE)
    return c


def wall():
    return Canvas(32, 32, DARK_GREY)


def bmp_bytes(canvas):
    """A 16-colour uncompressed Windows bitmap, rows bottom-up."""
    row_bytes = ((canvas.width + 1) // 2 + 3) // 4 * 4
    rows = []
    for y in reversed(range(canvas.height)):
        row = bytearray(row_bytes)
        for x in range(canvas.width):
            nibble = canvas.get(x, y)
            if x % 2 == 0:
                row[x // 2] |= nibble << 4
            else:
                row[x // 2] |= nibble
        rows.append(bytes(row))
    pixels = b"".join(rows)
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)
    offset = 14 + 40 + len(palette)
    info = struct.pack("<IiiHHIIiiII", 40, canvas.width, canvas.height, 1, 4, 0,
                       len(pixels), 2835, 2835, 16, 0)
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    return header + info + palette + pixels


def icon_canvas():
    """KarWin: a dark blue note book with a yellow 'K' and a red bookmark,
    on a transparent ground, 32 x 32."""
    size = 32
    canvas = Canvas(size, size, None)
    book = polygon([(5, 3), (27, 3), (27, 29), (5, 29)])
    canvas.shape(book, BLUE)
    # Page edges along the right side.
    for y in range(5, 28):
        canvas.put(25, y, WHITE)
    # The spine.
    for y in range(3, 29):
        canvas.put(8, y, BLACK)
    canvas.shape(polygon([(19, 2), (23, 2), (23, 12), (21, 10), (19, 12)]), RED)
    # A big 'K' drawn from three strokes.
    stem = polygon([(11, 8), (14, 8), (14, 25), (11, 25)])
    upper = polygon([(14, 16), (20, 8), (23, 8), (16, 17)])
    lower = polygon([(15, 16), (17, 15), (23, 25), (20, 25)])
    for stroke in (stem, upper, lower):
        canvas.fill(stroke, YELLOW)
    return canvas


def icon_pixels(canvas):
    """The icon's pixels as RGBA tuples, row by row."""
    return [[(0, 0, 0, 0) if canvas.get(x, y) is None else PALETTE[canvas.get(x, y)] + (255,)
             for x in range(canvas.width)] for y in range(canvas.height)]


def enlarged(pixels, factor):
    return [[row[x // factor] for x in range(len(row) * factor)] for row in pixels for _ in range(factor)]


def reduced(pixels, factor):
    """Each factor x factor square becomes one pixel: the average colour of
    its inked pixels, weighted by their cover."""
    out = []
    for y in range(0, len(pixels), factor):
        row = []
        for x in range(0, len(pixels[0]), factor):
            square = [pixels[y + j][x + i] for j in range(factor) for i in range(factor)]
            alpha = sum(p[3] for p in square)
            if alpha == 0:
                row.append((0, 0, 0, 0))
                continue
            colour = tuple(round(sum(p[c] * p[3] for p in square) / alpha) for c in range(3))
            row.append(colour + (round(alpha / len(square)),))
        out.append(row)
    return out


def icon_at(size):
    """The 32-pixel icon at `size`: whole-factor enlargements keep square
    pixels; 16 and 48 are averaged down from 32 and 96."""
    pixels = icon_pixels(icon_canvas())
    if size % 32 == 0:
        return enlarged(pixels, size // 32)
    return reduced(enlarged(pixels, 3), 6) if size == 16 else reduced(enlarged(pixels, 3), 2)


def icon_rgba():
    pixels = icon_pixels(icon_canvas())
    return rgba_rows(pixels)


def rgba_rows(pixels):
    data = bytearray()
    for row in pixels:
        data.append(0)  # PNG filter type: none
        for pixel in row:
            data += bytes(pixel)
    return len(pixels), bytes(data)


def icon_svg():
    """The icon as a scalable picture: one square per pixel, runs of one
    colour in a row joined."""
    canvas = icon_canvas()
    rects = []
    for y in range(canvas.height):
        x = 0
        while x < canvas.width:
            index = canvas.get(x, y)
            end = x
            while end < canvas.width and canvas.get(end, y) == index:
                end += 1
            if index is not None:
                red, green, blue = PALETTE[index]
                rects.append('<rect x="%d" y="%d" width="%d" height="1" fill="#%02x%02x%02x"/>'
                             % (x, y, end - x, red, green, blue))
            x = end
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32"'
            ' shape-rendering="crispEdges">\n' + "\n".join(rects) + "\n</svg>\n")


def png_bytes(size, rgba_rows):
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body
                + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(rgba_rows, 9)) + chunk(b"IEND", b""))


TOOLBAR_BITMAPS = [
    ("GI_SEARCH1", lambda: search_picture("SEARCH1")),
    ("GI_SEARCH2", lambda: search_picture("SEARCH2")),
    ("GI_ALL", lambda: search_picture("ALL")),
    ("GI_PREV", lambda: arrow_picture("left", "PREV")),
    ("GI_ESC", lambda: arrow_picture("up", "ESC")),
    ("GI_NEXT", lambda: arrow_picture("right", "NEXT")),
    ("GI_OFF", raised_frame),
    ("GI_ON", sunken_frame),
    ("WALL", wall),
]


DESKTOP_ICON_SIZES = [16, 32, 48, 64, 128, 256]


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    bitmaps = os.path.join(out, "bitmaps")
    os.makedirs(bitmaps, exist_ok=True)
    for name, draw in TOOLBAR_BITMAPS:
        with open(os.path.join(bitmaps, name + ".BMP"), "wb") as f:
            f.write(bmp_bytes(draw()))
    with open(os.path.join(out, "KarWin.png"), "wb") as f:
        f.write(png_bytes(*icon_rgba()))
    for size in DESKTOP_ICON_SIZES:
        folder = os.path.join(out, "icons", "hicolor", "%dx%d" % (size, size), "apps")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "karuno.png"), "wb") as f:
            f.write(png_bytes(*rgba_rows(icon_at(size))))
    folder = os.path.join(out, "icons", "hicolor", "scalable", "apps")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "karuno.svg"), "w", encoding="ascii") as f:
        f.write(icon_svg())


if __name__ == "__main__":
    main()
