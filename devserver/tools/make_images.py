#!/usr/bin/env python3
"""Draws the sample pictures of the development server (data/static/images).

Plain gradients with a few shapes, written as PNG with the standard library
only, so the pictures are ours and can be made again at any time.
"""
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "static", "images")


def png(path, width, height, pixel):
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(pixel(x, y))
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)


def mix(a, b, t):
    return tuple(int(a[i] + (b[i] - a[i]) * t) for i in range(3))


def gradient(top, bottom, width, height, shapes=()):
    def pixel(x, y):
        c = mix(top, bottom, y / max(1, height - 1))
        for shape in shapes:
            hit = shape(x, y)
            if hit:
                c = hit
                break
        return c
    return pixel


def circle(cx, cy, r, colour):
    return lambda x, y: colour if (x - cx) ** 2 + (y - cy) ** 2 <= r * r else None


def rect(x0, y0, x1, y1, colour):
    return lambda x, y: colour if x0 <= x < x1 and y0 <= y < y1 else None


def stripes(period, width, colour):
    return lambda x, y: colour if (x + y) % period < width else None


def main():
    os.makedirs(OUT, exist_ok=True)
    white = (255, 255, 255)
    red = (238, 85, 88)
    # Avatars: a head and shoulders on a soft background.
    for name, bg, fg in (("avatar", (250, 214, 200), (238, 85, 88)),
                         ("author", (205, 226, 245), (52, 120, 196))):
        w = h = 120
        png(os.path.join(OUT, name + ".png"), w, h,
            gradient(bg, mix(bg, white, 0.5), w, h,
                     (circle(60, 46, 24, fg), circle(60, 128, 50, fg))))
    # Headline slides.
    for i, (top, bottom) in enumerate((((214, 64, 69), (246, 170, 120)),
                                       ((40, 110, 170), (120, 200, 220)),
                                       ((60, 140, 90), (190, 220, 140))), start=1):
        w, h = 750, 400
        png(os.path.join(OUT, "banner%d.png" % i), w, h,
            gradient(top, bottom, w, h,
                     (rect(40, 300, 460, 316, white), rect(40, 330, 320, 342, white),
                      circle(620, 110, 60 + 10 * i, mix(white, bottom, 0.3)))))
    # Feed thumbnails.
    for i, (top, bottom) in enumerate((((120, 90, 160), (200, 170, 230)),
                                       ((230, 150, 40), (250, 220, 150)),
                                       ((70, 70, 80), (170, 170, 185))), start=1):
        w, h = 240, 180
        png(os.path.join(OUT, "news%d.png" % i), w, h,
            gradient(top, bottom, w, h,
                     (rect(0, 120, 240, 180, mix(top, (0, 0, 0), 0.2)), circle(170, 60, 28, white))))
    # Topic picture and share picture.
    png(os.path.join(OUT, "topic.png"), 200, 200,
        gradient((250, 120, 90), (250, 200, 120), 200, 200, (stripes(40, 8, (255, 235, 220)),)))
    png(os.path.join(OUT, "share.png"), 200, 200,
        gradient(red, (250, 180, 170), 200, 200, (circle(100, 100, 56, white), circle(100, 100, 40, red))))
    # Launch adverts for small, usual and large screens.
    for name, w, h in (("ad_s", 320, 480), ("ad_m", 375, 667), ("ad_l", 414, 736)):
        png(os.path.join(OUT, name + ".png"), w, h,
            gradient((255, 244, 236), (238, 85, 88), w, h,
                     (circle(w // 2, h // 3, w // 4, white), circle(w // 2, h // 3, w // 6, red),
                      rect(w // 6, h * 2 // 3, w * 5 // 6, h * 2 // 3 + 14, white))))


if __name__ == "__main__":
    main()
