#!/usr/bin/env python3
"""Draws the console's bitmaps (toolbars, splash, wizard panel, icon)
into console/shell/res: toolbar strips as 8-bit indexed BMP files (the
toolbar manager takes only 1, 4 or 8 bits per pixel and shows empty buttons
for anything deeper), the rest as 24-bit ones. Run it again after changing a
picture; the files it writes are kept in the repository."""
import math
import os
import struct

GRAY = (192, 192, 192)      # toolbar background: the button face
BLACK = (0, 0, 0)
WHITE = (255, 255, 255)
NAVY = (0, 0, 128)
BLUE = (0, 64, 200)
GREEN = (0, 150, 60)
RED = (200, 30, 30)
YELLOW = (230, 190, 0)
BROWN = (150, 100, 40)
TEAL = (0, 128, 128)
DARK = (96, 96, 96)


class Canvas:
    def __init__(self, width, height, background):
        self.width, self.height = width, height
        self.pixels = [[background] * width for _ in range(height)]

    def put(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y][x] = colour

    def fill(self, x0, y0, x1, y1, colour):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.put(x, y, colour)

    def frame(self, x0, y0, x1, y1, colour):
        for x in range(x0, x1 + 1):
            self.put(x, y0, colour)
            self.put(x, y1, colour)
        for y in range(y0, y1 + 1):
            self.put(x0, y, colour)
            self.put(x1, y, colour)

    def box(self, x0, y0, x1, y1, inside, edge=BLACK):
        self.fill(x0, y0, x1, y1, inside)
        self.frame(x0, y0, x1, y1, edge)

    def line(self, x0, y0, x1, y1, colour):
        steps = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(steps + 1):
            self.put(round(x0 + (x1 - x0) * i / steps), round(y0 + (y1 - y0) * i / steps), colour)

    def disc(self, cx, cy, r, inside, edge=BLACK):
        for y in range(cy - r, cy + r + 1):
            for x in range(cx - r, cx + r + 1):
                d = math.hypot(x - cx, y - cy)
                if d <= r + 0.3:
                    self.put(x, y, edge if d > r - 1 else inside)

    def triangle(self, x, y, size, colour):
        for i in range(size):
            self.line(x + i, y + i // 2, x + i, y + size - 1 - i // 2, colour)

    def bottom_up_rows(self):
        row = (self.width * 3 + 3) & ~3
        data = bytearray()
        for y in range(self.height - 1, -1, -1):
            line = bytearray()
            for r, g, b in self.pixels[y]:
                line += bytes((b, g, r))
            data += line + bytes(row - len(line))
        return data

    def save_icon(self, path):
        data = self.bottom_up_rows()
        mask = bytes(((self.width + 31) // 32) * 4 * self.height)
        info = struct.pack('<IiiHHIIiiII', 40, self.width, 2 * self.height, 1, 24, 0,
                           len(data) + len(mask), 0, 0, 0, 0)
        image = info + data + mask
        head = struct.pack('<HHH', 0, 1, 1)
        entry = struct.pack('<BBBBHHII', self.width, self.height, 0, 0, 1, 24, len(image), 22)
        with open(path, 'wb') as out:
            out.write(head + entry + image)

    def save_indexed(self, path):
        """8 bits per pixel with the colours used as the palette, the form
        toolbar bitmaps take (their system colours are mapped by index)."""
        colours = sorted({c for row in self.pixels for c in row})
        assert len(colours) <= 256
        index = {c: i for i, c in enumerate(colours)}
        row = (self.width + 3) & ~3
        data = bytearray()
        for y in range(self.height - 1, -1, -1):
            line = bytes(index[c] for c in self.pixels[y])
            data += line + bytes(row - len(line))
        table = b''.join(bytes((b, g, r, 0)) for r, g, b in colours)
        offset = 54 + len(table)
        header = struct.pack('<2sIHHI', b'BM', offset + len(data), 0, 0, offset)
        info = struct.pack('<IiiHHIIiiII', 40, self.width, self.height, 1, 8, 0, len(data),
                           2835, 2835, len(colours), 0)
        with open(path, 'wb') as out:
            out.write(header + info + table + data)

    def save(self, path):
        row = (self.width * 3 + 3) & ~3
        data = bytearray()
        for y in range(self.height - 1, -1, -1):
            line = bytearray()
            for r, g, b in self.pixels[y]:
                line += bytes((b, g, r))
            data += line + bytes(row - len(line))
        header = struct.pack('<2sIHHI', b'BM', 54 + len(data), 0, 0, 54)
        info = struct.pack('<IiiHHIIiiII', 40, self.width, self.height, 1, 24, 0, len(data),
                           2835, 2835, 0, 0)
        with open(path, 'wb') as out:
            out.write(header + info + data)


# Glyphs drawn into a 16x15 (or 16x16) cell at (x, y).
def diagram(c, x, y):
    c.box(x + 1, y + 2, x + 6, y + 6, YELLOW)
    c.box(x + 9, y + 8, x + 14, y + 12, YELLOW)
    c.line(x + 6, y + 4, x + 11, y + 8, BLACK)


def clock(c, x, y):
    c.disc(x + 7, y + 7, 6, WHITE)
    c.line(x + 7, y + 7, x + 7, y + 3, BLACK)
    c.line(x + 7, y + 7, x + 10, y + 7, BLACK)


def process(c, x, y):
    c.box(x + 2, y + 2, x + 13, y + 12, WHITE)
    c.fill(x + 3, y + 3, x + 12, y + 4, NAVY)
    c.triangle(x + 6, y + 6, 5, GREEN)


def script(c, x, y):
    c.box(x + 3, y + 1, x + 12, y + 13, WHITE)
    for row in (4, 6, 8, 10):
        c.line(x + 5, y + row, x + 10, y + row, BLUE)


def computer(c, x, y):
    c.box(x + 2, y + 1, x + 13, y + 9, TEAL)
    c.fill(x + 6, y + 10, x + 9, y + 11, DARK)
    c.fill(x + 3, y + 12, x + 12, y + 13, DARK)


def properties(c, x, y):
    c.box(x + 2, y + 1, x + 13, y + 13, WHITE)
    for row in (4, 7, 10):
        c.fill(x + 4, y + row, x + 5, y + row + 1, RED)
        c.line(x + 7, y + row, x + 11, y + row, BLACK)


def queue(c, x, y):
    for i, row in enumerate((2, 6, 10)):
        c.box(x + 2 + i, y + row, x + 11 + i, y + row + 2, YELLOW)


def execute(c, x, y):
    c.triangle(x + 4, y + 2, 11, GREEN)


def stop(c, x, y):
    c.box(x + 3, y + 3, x + 12, y + 12, RED)


def link(c, x, y):
    c.line(x + 2, y + 12, x + 13, y + 2, BLACK)
    c.triangle(x + 11, y + 1, 4, BLACK)


def step(c, x, y):
    c.box(x + 2, y + 4, x + 13, y + 10, (120, 200, 255))


def trigger(c, x, y):
    c.line(x + 9, y + 1, x + 4, y + 8, YELLOW)
    c.line(x + 4, y + 8, x + 11, y + 7, YELLOW)
    c.line(x + 11, y + 7, x + 6, y + 14, YELLOW)
    c.line(x + 10, y + 1, x + 5, y + 8, BROWN)


def zoom(c, x, y):
    c.disc(x + 6, y + 6, 4, WHITE)
    c.line(x + 9, y + 9, x + 13, y + 13, BLACK)


def cut(c, x, y):
    c.disc(x + 4, y + 11, 2, WHITE)
    c.disc(x + 11, y + 11, 2, WHITE)
    c.line(x + 5, y + 9, x + 10, y + 1, BLACK)
    c.line(x + 10, y + 9, x + 5, y + 1, BLACK)


def copy(c, x, y):
    c.box(x + 1, y + 1, x + 8, y + 9, WHITE)
    c.box(x + 6, y + 5, x + 13, y + 13, WHITE)


def paste(c, x, y):
    c.box(x + 2, y + 2, x + 11, y + 13, BROWN)
    c.box(x + 6, y + 5, x + 14, y + 13, WHITE)


def arrow(direction):
    def draw(c, x, y):
        c.line(x + 3, y + 7, x + 12, y + 7, NAVY)
        tip = x + 3 if direction < 0 else x + 12
        c.line(tip, y + 7, tip - 3 * direction, y + 4, NAVY)
        c.line(tip, y + 7, tip - 3 * direction, y + 10, NAVY)
    return draw


def find(c, x, y):
    c.disc(x + 6, y + 6, 4, (200, 230, 255))
    c.line(x + 9, y + 9, x + 13, y + 13, BROWN)


def replace(c, x, y):
    c.box(x + 1, y + 1, x + 7, y + 7, WHITE)
    c.box(x + 8, y + 7, x + 14, y + 13, YELLOW)


def pause(c, x, y):
    c.fill(x + 4, y + 3, x + 6, y + 12, BLUE)
    c.fill(x + 9, y + 3, x + 11, y + 12, BLUE)


def step_into(c, x, y):
    c.line(x + 7, y + 1, x + 7, y + 10, BLUE)
    c.line(x + 4, y + 7, x + 7, y + 10, BLUE)
    c.line(x + 10, y + 7, x + 7, y + 10, BLUE)
    c.disc(x + 7, y + 13, 1, BLACK)


def step_over(c, x, y):
    c.line(x + 3, y + 8, x + 7, y + 3, BLUE)
    c.line(x + 7, y + 3, x + 11, y + 8, BLUE)
    c.disc(x + 7, y + 12, 1, BLACK)


def breakpoint(c, x, y):
    c.disc(x + 7, y + 7, 5, RED)


def agent(c, x, y):
    computer(c, x, y)
    c.fill(x + 4, y + 3, x + 11, y + 7, (160, 255, 160))


def toolbar(path, glyphs, height=15):
    c = Canvas(16 * len(glyphs), height, GRAY)
    for i, glyph in enumerate(glyphs):
        glyph(c, 16 * i, 0)
    c.save_indexed(path)


def splash(path):
    c = Canvas(400, 240, NAVY)
    for y in range(240):
        shade = 60 + y * 100 // 240
        c.fill(0, y, 399, y, (0, shade // 2, shade))
    # A batch diagram: three steps joined by links.
    steps = ((40, 150), (170, 110), (300, 150))
    for (x0, y0), (x1, y1) in zip(steps, steps[1:]):
        for d in range(-1, 2):
            c.line(x0 + 60, y0 + 15 + d, x1, y1 + 15 + d, YELLOW)
    for x, y in steps:
        c.box(x, y, x + 60, y + 30, (120, 200, 255), WHITE)
    c.frame(0, 0, 399, 239, WHITE)
    c.save(path)


def panel(path):
    c = Canvas(100, 230, NAVY)
    for y in range(230):
        c.fill(0, y, 99, y, (0, 40 + y * 80 // 230, 90 + y * 120 // 230))
    for i, y in enumerate((40, 100, 160)):
        c.box(20 + 10 * (i % 2), y, 70 + 10 * (i % 2), y + 30, TEAL, WHITE)
        c.fill(35 + 10 * (i % 2), y + 31, 55 + 10 * (i % 2), y + 34, DARK)
    c.line(45, 70, 55, 100, YELLOW)
    c.line(55, 130, 45, 160, YELLOW)
    c.save(path)


def main():
    res = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'console', 'shell', 'res')
    os.makedirs(res, exist_ok=True)
    # File: new batch, schedule, process, script, agent wizard, properties.
    toolbar(os.path.join(res, 'file.bmp'), [diagram, clock, process, script, agent, properties])
    # Batch Diagrams: queue, execute, stop; select and link, add trigger, add step; zoom tools.
    toolbar(os.path.join(res, 'batch.bmp'),
            [queue, execute, stop, link, trigger, step, zoom, arrow(1), arrow(-1)])
    # Server Script: cut, copy, paste, undo, redo, find, replace; run, pause, stop,
    # toggle breakpoint, step into, step over (the order of the bar's commands).
    toolbar(os.path.join(res, 'script.bmp'),
            [cut, copy, paste, arrow(-1), arrow(1), find, replace, execute, pause, stop,
             breakpoint, step_into, step_over])
    splash(os.path.join(res, 'splash.bmp'))
    panel(os.path.join(res, 'wizard.bmp'))
    icon = Canvas(32, 32, NAVY)
    icon.box(2, 4, 13, 11, YELLOW)
    icon.box(18, 20, 29, 27, YELLOW)
    for d in range(2):
        icon.line(13, 8 + d, 18, 23 + d, WHITE)
    icon.save_icon(os.path.join(res, '..', '..', 'core', 'res', 'icons', 'zqadmin.ico'))


if __name__ == '__main__':
    main()
