#!/usr/bin/env python3
"""Writes the hostile PDFs that bench/pdf_hostile.sh measures, into the folder given.

Each is a small file that asks a great deal of a renderer: a page of millions of fills or
path operations, a chain of form XObjects that fans out to a million or a billion fills, a
document of 200,000 pages (200,000 page objects in object streams, and one page object
named 200,000 times), and a page so tall that its pixels are the most the viewer takes. Plain PDF syntax with a correct cross-reference table; content
streams are Flate-compressed, so even the largest stays a few hundred KB on disk. qpdf then
rewrites the 200,000 pages into object streams, as a modern writer would store them.

    bench/pdf_hostile.py FOLDER
"""

import os
import subprocess
import sys
import zlib

A4 = "[0 0 595 842]"


def assemble(objects):
    """A PDF of `objects` (bytes, numbered from 1, object 1 the catalog) with its xref table."""
    out = bytearray(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
    offsets = []
    for number, body in enumerate(objects, start=1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for offset in offsets:
        out += b"%010d 00000 n \n" % offset
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return bytes(out)


def stream(content, extra=b""):
    packed = zlib.compress(content, 9)
    return b"<< /Length %d /Filter /FlateDecode%s >>\nstream\n" % (len(packed), extra) + packed + b"\nendstream"


def one_page(content, resources=b"<< >>"):
    """A one-page A4 document whose page draws `content`; objects 4 on are extra."""
    return [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox " + A4.encode() + b" /Resources " + resources + b" /Contents 4 0 R >>",
        stream(content),
    ]


def fills(count):
    """One page of `count` filled squares, each its own fill operation."""
    return assemble(one_page(b"0 0 1 rg\n" + b"10 10 20 20 re f\n" * count))


def paths(count):
    """One page of `count` stroked lines: a move, a line and a stroke each."""
    lines = b"".join(b"%d 0 m 595 842 l S\n" % (i % 595) for i in range(1000))
    return assemble(one_page(lines * (count // 1000)))


def form_fan_out(depth, fan_out=10):
    """One page drawing form 1; form k draws form k+1 `fan_out` times, the last fills a square:
    fan_out ** depth fills from a few KB."""
    first_form = 5
    objects = one_page(b"q /X0 Do Q\n", b"<< /XObject << /X0 %d 0 R >> >>" % first_form)
    for level in range(depth):
        number = first_form + level
        if level + 1 < depth:
            draw = b"q /X Do Q\n" * fan_out
            resources = b" /Resources << /XObject << /X %d 0 R >> >>" % (number + 1)
        else:
            draw = b"0 0 1 rg 10 10 20 20 re f\n"
            resources = b""
        objects.append(stream(draw, b" /Type /XObject /Subtype /Form /BBox " + A4.encode() + resources))
    return assemble(objects)


def many_pages(count, folder):
    """`count` A4 pages, each its own page object sharing one content stream, in a two-level
    page tree, stored by qpdf in object streams."""
    per_node = 500
    nodes = (count + per_node - 1) // per_node
    first_node = 5
    first_page = first_node + nodes
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [%s] /Count %d >>" % (b" ".join(b"%d 0 R" % (first_node + n) for n in range(nodes)), count),
        b"<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>",
        stream(b"BT /F1 24 Tf 72 720 Td (A page of many) Tj ET 0 0 1 rg 100 100 200 200 re f\n"),
    ]
    for n in range(nodes):
        kids = range(n * per_node, min(count, (n + 1) * per_node))
        objects.append(b"<< /Type /Pages /Parent 2 0 R /Kids [%s] /Count %d >>"
                       % (b" ".join(b"%d 0 R" % (first_page + k) for k in kids), len(kids)))
    for k in range(count):
        objects.append(b"<< /Type /Page /Parent %d 0 R /MediaBox %s /Resources 3 0 R /Contents 4 0 R >>"
                       % (first_node + k // per_node, A4.encode()))
    plain = os.path.join(folder, "pages-plain.pdf")
    with open(plain, "wb") as out:
        out.write(assemble(objects))
    packed = os.path.join(folder, "pages-%d-objstm.pdf" % count)
    subprocess.run(["qpdf", "--object-streams=generate", "--compress-streams=y", plain, packed], check=True)
    os.remove(plain)
    return packed


def shared_page(count):
    """`count` pages that are one page object, named again and again by a two-level page tree:
    a tiny file that says it has that many pages."""
    per_node = 500
    nodes = (count + per_node - 1) // per_node
    first_node = 5
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [%s] /Count %d >>" % (b" ".join(b"%d 0 R" % (first_node + n) for n in range(nodes)), count),
        b"<< /Type /Page /Parent %d 0 R /MediaBox %s /Contents 4 0 R >>" % (first_node, A4.encode()),
        stream(b"0 0 1 rg 100 100 200 200 re f\n"),
    ]
    for n in range(nodes):
        kids = min(count, (n + 1) * per_node) - n * per_node
        objects.append(b"<< /Type /Pages /Parent 2 0 R /Kids [%s] /Count %d >>" % (b" ".join([b"3 0 R"] * kids), kids))
    return assemble(objects)


def tall_page():
    """A first page of text, then a page 40 times taller than wide: at full width its bitmap
    would be some 300 MB, so it is rendered narrower, to the largest page the viewer is handed."""
    font = b"<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>"
    content = b"BT /F1 24 Tf 72 720 Td (A tall page follows) Tj ET\n"
    tall = b"".join(b"0 0 1 rg 50 %d 495 100 re f\n" % y for y in range(0, 23800, 400))
    return assemble([
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox " + A4.encode() + b" /Resources " + font + b" /Contents 4 0 R >>",
        stream(content),
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 23800] /Contents 6 0 R >>",
        stream(tall),
    ])


def one_text_page():
    font = b"<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>"
    return assemble(one_page(b"BT /F1 24 Tf 72 720 Td (One page) Tj ET 0 0 1 rg 100 100 200 200 re f\n", font))


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    files = {
        "fills-10m.pdf": lambda: fills(10_000_000),
        "fills-5m.pdf": lambda: fills(5_000_000),
        "forms-10x6.pdf": lambda: form_fan_out(6),
        "forms-10x9.pdf": lambda: form_fan_out(9),
        "paths-1m.pdf": lambda: paths(1_000_000),
        "pages-200000-shared.pdf": lambda: shared_page(200_000),
        "tall-page.pdf": tall_page,
        "one-page.pdf": one_text_page,
    }
    for name, make in files.items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(make())
    many_pages(200_000, folder)


if __name__ == "__main__":
    main()
