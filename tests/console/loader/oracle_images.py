#!/usr/bin/env python3
"""Image files made and decoded by outside programs, for the loader's tests.

  oracle_images.py make <folder>
      writes outside-made files and, beside each, <name>.rgb: the pixels as
      the outside decoder sees them (R, G, B rows top first; 16-bit samples
      little-endian).
  oracle_images.py decode <file> <out.rgb>
      the 8-bit RGB pixels of a file as python3-pil decodes them.
"""
import subprocess
import sys

from PIL import Image

W, H = 37, 23


def pixel(x, y):
    return ((x * 7 + y * 3) % 256, (x * 13 + 40) % 256, (y * 11 + x) % 256)


def sample16(x, y, c, maxval):
    return ((x * 977 + y * 131 + c * 4099) * 7) % (maxval + 1)


def ppm16(maxval):
    data = bytearray(b"P6\n%d %d\n%d\n" % (W, H, maxval))
    for y in range(H):
        for x in range(W):
            for c in range(3):
                v = sample16(x, y, c, maxval)
                data += bytes(((v >> 8) & 255, v & 255))
    return bytes(data)


def netpbm(args, data):
    return subprocess.run(args, input=data, stdout=subprocess.PIPE, check=True).stdout


def parse_pnm16(data):
    """Samples of a P6 or PAM file with 16-bit samples, as little-endian words."""
    if data.startswith(b"P7"):
        head, _, body = data.partition(b"ENDHDR\n")
    else:
        fields, pos = [], 2
        while len(fields) < 3:
            while data[pos:pos + 1].isspace():
                pos += 1
            end = pos
            while not data[end:end + 1].isspace():
                end += 1
            fields.append(data[pos:end])
            pos = end
        body = data[pos + 1:]
    out = bytearray()
    for i in range(0, len(body), 2):
        out += bytes((body[i + 1], body[i]))
    return bytes(out)


def make(folder):
    img = Image.new("RGB", (W, H))
    img.putdata([pixel(x, y) for y in range(H) for x in range(W)])
    raw8 = img.tobytes()
    for name, fmt, opts in (("pil8.png", "PNG", {}), ("pil255.ppm", "PPM", {}), ("pil24.bmp", "BMP", {}),
                            ("pil.jpg", "JPEG", {"quality": 90})):
        path = folder + "/" + name
        img.save(path, fmt, **opts)
        decoded = Image.open(path).convert("RGB").tobytes()
        open(path + ".rgb", "wb").write(decoded if fmt == "JPEG" else raw8)
    # Grey JPEG and 8-bit BMP: refused by the loader.
    img.convert("L").save(folder + "/grey.jpg", "JPEG")
    img.convert("P").save(folder + "/palette8.bmp", "BMP")

    full = ppm16(65535)
    open(folder + "/netpbm65535.ppm", "wb").write(full)
    open(folder + "/netpbm65535.ppm.rgb", "wb").write(parse_pnm16(full))
    png16 = netpbm(["pnmtopng"], full)
    open(folder + "/netpbm16.png", "wb").write(png16)
    open(folder + "/netpbm16.png.rgb", "wb").write(parse_pnm16(netpbm(["pngtopam"], png16)))
    deep10 = ppm16(1023)
    open(folder + "/netpbm1023.ppm", "wb").write(deep10)
    open(folder + "/netpbm1023.ppm.rgb", "wb").write(parse_pnm16(netpbm(["pamdepth", "65535"], deep10)))


def main():
    if sys.argv[1] == "make":
        make(sys.argv[2])
    else:
        open(sys.argv[3], "wb").write(Image.open(sys.argv[2]).convert("RGB").tobytes())


main()
