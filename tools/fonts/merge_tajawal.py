"""Builds one TrueType face per weight, family "Tajawal", from the npm subsets.

The npm package ships Arabic and Latin glyphs in separate files whose family
names carry the weight ("Tajawal ExtraBold"). Merging each pair under the one
family name lets the font database resolve "Tajawal" at every weight and shape
mixed Arabic and Latin text from a single face.
"""
import os
import sys
import tempfile

from fontTools.merge import Merger
from fontTools.ttLib import TTFont

STYLES = {200: "ExtraLight", 300: "Light", 400: "Regular", 500: "Medium",
          700: "Bold", 800: "ExtraBold", 900: "Black"}


def main(arabic, latin, out, weight):
    weight = int(weight)
    style = STYLES[weight]
    tmp = []
    try:
        for src in (latin, arabic):
            face = TTFont(src)
            face.flavor = None
            fd, path = tempfile.mkstemp(suffix=".ttf")
            os.close(fd)
            face.save(path)
            tmp.append(path)
        merged = Merger().merge(tmp)
    finally:
        for path in tmp:
            os.unlink(path)
    names = merged["name"]
    for rec in list(names.names):
        if rec.nameID in (1, 2, 3, 4, 6, 16, 17):
            names.removeNames(nameID=rec.nameID)
    names.setName("Tajawal", 1, 3, 1, 0x409)
    names.setName("Regular" if weight == 400 else style, 2, 3, 1, 0x409)
    names.setName("Tajawal " + style, 3, 3, 1, 0x409)
    names.setName("Tajawal " + style, 4, 3, 1, 0x409)
    names.setName("Tajawal-" + style, 6, 3, 1, 0x409)
    names.setName("Tajawal", 16, 3, 1, 0x409)
    names.setName(style, 17, 3, 1, 0x409)
    merged["OS/2"].usWeightClass = weight
    merged.save(out)


if __name__ == "__main__":
    main(*sys.argv[1:5])
