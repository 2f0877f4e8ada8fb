#!/usr/bin/env python3
"""Writes Resources/Gifs/tiaozhuanjiazai2.gif: twelve dots turning on white, in the accent colour.

Plain Python (no imaging library): the dots are drawn with 4 x 4 supersampling, every pixel is a
mix of white and the accent, so a 64-step palette between the two holds the picture exactly, and
the frames are LZW-compressed by hand.
"""
import math
import struct
import sys

SIDE = 200          # pixels; shown as 100 x 100 points at scale 2
FRAMES = 12
DELAY_CS = 8        # hundredths of a second a frame: one turn in about a second
ACCENT = (0x7C, 0x59, 0xC4)
LEVELS = 64
SS = 4


def palette():
    out = []
    for i in range(LEVELS):
        t = i / (LEVELS - 1)
        out.append(tuple(round(255 + (c - 255) * t) for c in ACCENT))
    return out


def frame(step):
    cx = cy = SIDE / 2
    ring = SIDE * 0.27
    dots = []
    for i in range(FRAMES):
        behind = (step - i) % FRAMES
        strength = 1.0 - 0.8 * behind / (FRAMES - 1)
        radius = SIDE * (0.062 - 0.028 * behind / (FRAMES - 1))
        a = 2 * math.pi * i / FRAMES - math.pi / 2
        dots.append((cx + ring * math.cos(a), cy + ring * math.sin(a), radius, strength))
    pixels = bytearray(SIDE * SIDE)
    for y in range(SIDE):
        for x in range(SIDE):
            best = 0.0
            for dx, dy, r, s in dots:
                if abs(x + 0.5 - dx) > r + 1 or abs(y + 0.5 - dy) > r + 1:
                    continue
                hits = 0
                for sy in range(SS):
                    for sx in range(SS):
                        px = x + (sx + 0.5) / SS - dx
                        py = y + (sy + 0.5) / SS - dy
                        if px * px + py * py <= r * r:
                            hits += 1
                best = max(best, s * hits / (SS * SS))
            pixels[y * SIDE + x] = round(best * (LEVELS - 1))
    return pixels


def lzw(data, min_size):
    clear, end = 1 << min_size, (1 << min_size) + 1
    out, bits, nbits = bytearray(), 0, 0

    def emit(code, size):
        nonlocal bits, nbits
        bits |= code << nbits
        nbits += size
        while nbits >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            nbits -= 8

    size = min_size + 1
    table = {bytes([i]): i for i in range(clear)}
    nxt = end + 1
    emit(clear, size)
    w = b""
    for b in data:
        wc = w + bytes([b])
        if wc in table:
            w = wc
            continue
        emit(table[w], size)
        if nxt < 4096:
            table[wc] = nxt
            nxt += 1
            if nxt > (1 << size) and size < 12:
                size += 1
        else:
            emit(clear, size)
            table = {bytes([i]): i for i in range(clear)}
            nxt, size = end + 1, min_size + 1
        w = bytes([b])
    if w:
        emit(table[w], size)
    emit(end, size)
    if nbits:
        out.append(bits & 0xFF)
    return bytes(out)


def blocks(data):
    out = bytearray()
    for i in range(0, len(data), 255):
        chunk = data[i:i + 255]
        out.append(len(chunk))
        out += chunk
    out.append(0)
    return bytes(out)


def main(path):
    pal = palette()
    out = bytearray(b"GIF89a")
    out += struct.pack("<HHBBB", SIDE, SIDE, 0xF0 | 5, 0, 0)  # global table of 64 colours
    for c in pal:
        out += bytes(c)
    out += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"  # loop for ever
    for step in range(FRAMES):
        out += b"\x21\xF9\x04" + struct.pack("<BHBB", 0x04, DELAY_CS, 0, 0)
        out += b"\x2C" + struct.pack("<HHHHB", 0, 0, SIDE, SIDE, 0)
        out.append(6)
        out += blocks(lzw(frame(step), 6))
    out += b"\x3B"
    with open(path, "wb") as f:
        f.write(out)
    print(f"{path}: {len(out)} bytes")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "Resources/Gifs/tiaozhuanjiazai2.gif")
