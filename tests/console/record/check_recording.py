"""Independent check of recorded images.

images W H FILE...    every file decodes with PIL to W x H pixels
"""
import sys

from PIL import Image


def images(width, height, files):
    for name in files:
        with Image.open(name) as img:
            img.load()
            if img.size != (width, height):
                print(f"{name}: {img.size}, expected {(width, height)}")
                return 1
    return 0


def main(argv):
    if argv[1] == "images":
        return images(int(argv[2]), int(argv[3]), argv[4:])
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
