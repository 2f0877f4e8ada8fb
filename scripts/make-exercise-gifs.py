#!/usr/bin/env python3
"""Writes Resources/Gifs/eye01..eye04 and spine01..spine04: a figure doing each exercise step, 8 frames
looping, with the plain GIF writer of make-loading-gif.py."""
import math, os, runpy, struct, sys, types
HERE = os.path.dirname(os.path.abspath(__file__))
lg = types.SimpleNamespace(**runpy.run_path(os.path.join(HERE, "make-loading-gif.py")))

W, H = 300, 240
FRAMES = 8
DELAY = 12
PAL = [(255, 255, 255), (0x7C, 0x59, 0xC4), (0xFF, 0xC1, 0x1B), (0xE8, 0xE2, 0xF5), (0xF4, 0xD6, 0xB8), (0x33, 0x33, 0x33), (0xCC, 0xCC, 0xCC), (0xFF, 0xFF, 0xFF)]
WHITE, PURPLE, YELLOW, LILAC, SKIN, DARK, GREY = range(7)

class Canvas:
    def __init__(self):
        self.px = bytearray([WHITE]) * (W * H)
    def disc(self, cx, cy, r, c):
        for y in range(max(0, int(cy - r - 1)), min(H, int(cy + r + 2))):
            for x in range(max(0, int(cx - r - 1)), min(W, int(cx + r + 2))):
                if (x + .5 - cx) ** 2 + (y + .5 - cy) ** 2 <= r * r:
                    self.px[y * W + x] = c
    def ring(self, cx, cy, r, t, c):
        for y in range(max(0, int(cy - r - t)), min(H, int(cy + r + t + 1))):
            for x in range(max(0, int(cx - r - t)), min(W, int(cx + r + t + 1))):
                d = math.hypot(x + .5 - cx, y + .5 - cy)
                if abs(d - r) <= t / 2:
                    self.px[y * W + x] = c
    def line(self, x0, y0, x1, y1, t, c):
        n = int(max(abs(x1 - x0), abs(y1 - y0)) / 1.5) + 1
        for i in range(n + 1):
            f = i / n
            self.disc(x0 + (x1 - x0) * f, y0 + (y1 - y0) * f, t / 2, c)
    def rect(self, x0, y0, x1, y1, c):
        for y in range(max(0, int(y0)), min(H, int(y1))):
            for x in range(max(0, int(x0)), min(W, int(x1))):
                self.px[y * W + x] = c

def phase(i):
    return math.sin(2 * math.pi * i / FRAMES)

def sway(i):
    # A small sideways drift, so no two frames of a cycle are alike.
    return 4 * math.cos(2 * math.pi * i / FRAMES)

def face(cv, cx=150, cy=125, r=80):
    cv.disc(150, 125, 110, LILAC)
    cv.disc(cx, cy, r, SKIN)
    cv.ring(cx, cy, r, 4, PURPLE)
    # closed eyes
    for ex in (cx - 32, cx + 32):
        for k in range(-14, 15):
            cv.disc(ex + k, cy - 10 + (k * k) / 30.0, 2, DARK)
    cv.line(cx - 12, cy + 40, cx + 12, cy + 40, 4, PURPLE)

def finger(cv, x, y):
    cv.disc(x, y, 9, YELLOW)
    cv.ring(x, y, 9, 2, PURPLE)

def eye01(cv, i):
    face(cv)
    finger(cv, 62, 112); finger(cv, 238, 112)  # thumbs on the temples
    a = 2 * math.pi * i / FRAMES
    for ex in (118, 182):
        finger(cv, ex + 16 * math.cos(a), 112 + 10 * math.sin(a))

def eye02(cv, i):
    face(cv)
    d = 8 * (phase(i) + 1)
    finger(cv, 138 + sway(i), 118 - d); finger(cv, 162 + sway(i), 118 - d)

def eye03(cv, i):
    face(cv)
    d = 5 * (phase(i) + 1)
    finger(cv, 118 + sway(i), 86 + d); finger(cv, 182 + sway(i), 86 + d)

def eye04(cv, i):
    face(cv)
    d = 5 * (phase(i) + 1)
    finger(cv, 118 + sway(i), 142 - d); finger(cv, 182 + sway(i), 142 - d)

def body(cv, neck=(150, 95), arms=None, head=None):
    cv.rect(0, 228, W, H, LILAC)
    cv.line(150, 95, 150, 165, 8, PURPLE)  # trunk
    cv.line(150, 165, 125, 226, 8, PURPLE); cv.line(150, 165, 175, 226, 8, PURPLE)  # legs
    hx, hy = head if head else (150, 70)
    cv.line(150, 98, hx, hy, 6, PURPLE)
    cv.disc(hx, hy, 20, SKIN); cv.ring(hx, hy, 20, 4, PURPLE)
    for a in arms or []:
        cv.line(*a, 7, YELLOW)

HIPS = [(150, 110, 128, 138), (128, 138, 150, 150), (150, 110, 172, 138), (172, 138, 150, 150)]

def spine01(cv, i):
    p = phase(i)
    body(cv, head=(150 + sway(i), 68 + 8 * p), arms=HIPS)

def spine02(cv, i):
    a = 0.45 * phase(i)
    body(cv, head=(150 + 30 * math.sin(a), 98 - 30 * math.cos(a) - 2 + sway(i) / 2), arms=HIPS)

def spine03(cv, i):
    back = 22 * (phase(i) + 1) / 2
    hy = 112 - back * 0.2 + sway(i)
    body(cv, arms=[(150, 110, 85 + back * 0.4, hy), (150, 110, 215 - back * 0.4, hy)])
    for x in (85 + back * 0.4, 215 - back * 0.4):
        cv.disc(x, hy, 6, YELLOW)

def spine04(cv, i):
    lean = 14 * (phase(i) + 1) / 2
    body(cv, head=(150 + lean * 0.3, 70), arms=[(150, 105, 128 + lean, 35 + sway(i)), (150, 105, 172 + lean, 35 + sway(i))])

def write(name, draw):
    out = bytearray(b"GIF89a")
    out += struct.pack("<HHBBB", W, H, 0xF0 | 2, 0, 0)
    for c in PAL:
        out += bytes(c)
    out += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"
    seen = set()
    for i in range(FRAMES):
        cv = Canvas(); draw(cv, i)
        assert bytes(cv.px) not in seen, (name, i)
        seen.add(bytes(cv.px))
        out += b"\x21\xF9\x04" + struct.pack("<BHBB", 0x04, DELAY, 0, 0)
        out += b"\x2C" + struct.pack("<HHHHB", 0, 0, W, H, 0)
        out.append(3)
        out += lg.blocks(lg.lzw(bytes(cv.px), 3))
    out += b"\x3B"
    path = os.path.join(HERE, "..", "Resources", "Gifs", f"{name}.gif")
    open(path, "wb").write(out)
    print(path, len(out))

for name, fn in [("eye01", eye01), ("eye02", eye02), ("eye03", eye03), ("eye04", eye04),
                 ("spine01", spine01), ("spine02", spine02), ("spine03", spine03), ("spine04", spine04)]:
    write(name, fn)
