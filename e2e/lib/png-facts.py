#!/usr/bin/python3
"""Facts of exported pictures, as JSON: for each PNG its size and the spread of its grey levels; for
each ZIP the same for every entry, in archive order. A picture that does not decode fails."""
import io
import json
import sys
import zipfile

from PIL import Image, ImageStat


def facts(name, data):
    image = Image.open(io.BytesIO(data))
    image.load()
    grey = image.convert("L")
    # Statistics of a reduced copy: the spread of a tall image is the same, and far quicker.
    grey.thumbnail((400, 4000))
    return {"name": name, "format": image.format, "width": image.width, "height": image.height,
            "stddev": ImageStat.Stat(grey).stddev[0]}


def main(paths):
    out = []
    for path in paths:
        if path.endswith(".zip"):
            with zipfile.ZipFile(path) as archive:
                out.append({"name": path, "entries": [facts(i.filename, archive.read(i)) for i in archive.infolist()]})
        else:
            with open(path, "rb") as f:
                out.append(facts(path, f.read()))
    json.dump(out, sys.stdout)


if __name__ == "__main__":
    main(sys.argv[1:])
