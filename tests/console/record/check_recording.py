"""Independent checks of recorded files.

images W H FILE...    every file decodes with PIL to W x H pixels
wav CHANNELS RATE FILE  the file is a PCM WAV with that layout and some samples
"""
import sys
import wave

from PIL import Image


def images(width, height, files):
    for name in files:
        with Image.open(name) as img:
            img.load()
            if img.size != (width, height):
                print(f"{name}: {img.size}, expected {(width, height)}")
                return 1
    return 0


def wav(channels, rate, name):
    with wave.open(name, "rb") as w:
        got = (w.getnchannels(), w.getframerate(), w.getsampwidth())
        if got[:2] != (channels, rate) or w.getnframes() == 0:
            print(f"{name}: {got}, {w.getnframes()} frames")
            return 1
        data = w.readframes(w.getnframes())
        if len(data) != w.getnframes() * channels * w.getsampwidth():
            print(f"{name}: short data")
            return 1
    return 0


def main(argv):
    if argv[1] == "images":
        return images(int(argv[2]), int(argv[3]), argv[4:])
    if argv[1] == "wav":
        return wav(int(argv[2]), int(argv[3]), argv[4])
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
