#!/usr/bin/python3
"""Splits one face of a TrueType collection into WOFF2 files by Unicode range.

    subset_face.py <font.ttc> <face index> <ranges.json> <out dir> <file prefix>

ranges.json is a list of unicode-range texts ("U+4e00-4e8f,U+3000"); the code points of the face that
none of them covers go into one last file. Prints, as JSON, the list of {"file", "range"} written.
Two worker processes share the chunks: fontTools subsets one chunk in about a second.
"""
import io
import json
import sys
from concurrent.futures import ProcessPoolExecutor

from fontTools import subset
from fontTools.ttLib import TTFont

_face_bytes = b""


def parse_range(text):
    points = set()
    for part in text.split(","):
        part = part.strip()
        if not part.upper().startswith("U+"):
            continue
        part = part[2:]
        if "-" in part:
            a, b = part.split("-", 1)
            points.update(range(int(a, 16), int(b, 16) + 1))
        else:
            points.add(int(part, 16))
    return points


def format_range(points):
    out, run = [], []
    for p in sorted(points):
        if run and p == run[-1] + 1:
            run.append(p)
            continue
        if run:
            out.append(run)
        run = [p]
    if run:
        out.append(run)
    return ",".join(f"U+{r[0]:x}" if len(r) == 1 else f"U+{r[0]:x}-{r[-1]:x}" for r in out)


def init(face_bytes):
    global _face_bytes
    _face_bytes = face_bytes


def write_chunk(job):
    path, points = job
    font = TTFont(io.BytesIO(_face_bytes))
    options = subset.Options()
    options.flavor = "woff2"
    options.layout_features = ["*"]
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.notdef_outline = True
    options.drop_tables += ["BDF", "FFTM"]
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=points)
    subsetter.subset(font)
    font.flavor = "woff2"
    font.save(path)


def main():
    ttc, index, ranges_file, out_dir, prefix = sys.argv[1:6]
    face = TTFont(ttc, fontNumber=int(index))
    buffer = io.BytesIO()
    face.save(buffer)
    cmap = set(face.getBestCmap())

    with open(ranges_file, encoding="utf-8") as f:
        # A planned range keeps its own (short) text: characters the face lacks fall through to the
        # next family of the stack anyway.
        planned = [(text, parse_range(text) & cmap) for text in json.load(f)]
    planned = [(text, points) for text, points in planned if points]
    covered = set().union(*(points for _, points in planned))
    rest = cmap - covered
    chunks = planned + ([(format_range(rest), rest)] if rest else [])

    written = [{"file": f"{prefix}.{i}.woff2", "range": text} for i, (text, _) in enumerate(chunks)]
    jobs = [(f"{out_dir}/{w['file']}", points) for w, (_, points) in zip(written, chunks)]
    with ProcessPoolExecutor(max_workers=2, initializer=init, initargs=(buffer.getvalue(),)) as pool:
        list(pool.map(write_chunk, jobs))
    json.dump(written, sys.stdout)


if __name__ == "__main__":
    main()
