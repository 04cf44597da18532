# Reads a .docx with python-docx, an independent reader, and prints what the Word tests check as JSON.
import json
import sys

import docx
from docx.table import Table
from docx.text.paragraph import Paragraph
from docx.oxml.ns import qn


def east_asia(rpr):
    fonts = rpr.find(qn("w:rFonts")) if rpr is not None else None
    return fonts.get(qn("w:eastAsia")) if fonts is not None else None


def run_info(run):
    return {
        "text": run.text,
        "bold": run.bold,
        "italic": run.italic,
        "size": run.font.size.pt if run.font.size else None,
        "font": run.font.name,
        "eastAsia": east_asia(run._r.rPr),
        "superscript": run.font.superscript,
        "hasImage": bool(run._r.findall(".//" + qn("w:drawing"))),
    }


def extent(paragraph):
    found = paragraph._p.findall(".//" + qn("wp:extent"))
    return [[int(e.get("cx")), int(e.get("cy"))] for e in found]


def full_text(p):
    """The paragraph's text including hyperlinks, which python-docx's own text leaves out."""
    out = []
    for el in p._p.iter(qn("w:t"), qn("w:tab"), qn("w:br")):
        out.append(el.text or "" if el.tag == qn("w:t") else "\t" if el.tag == qn("w:tab") else "\n")
    return "".join(out)


def paragraph_info(p):
    pf = p.paragraph_format
    num = p._p.pPr.numPr if p._p.pPr is not None else None
    return {
        "style": p.style.style_id if p.style is not None else None,
        "text": full_text(p),
        "alignment": str(p.alignment) if p.alignment is not None else None,
        "firstLineIndent": pf.first_line_indent.pt if pf.first_line_indent is not None else None,
        "lineSpacing": pf.line_spacing.pt if hasattr(pf.line_spacing, "pt") else pf.line_spacing,
        "lineRule": str(pf.line_spacing_rule) if pf.line_spacing_rule is not None else None,
        "spaceAfter": pf.space_after.pt if pf.space_after is not None else None,
        "numId": int(num.numId.val) if num is not None and num.numId is not None else None,
        "level": int(num.ilvl.val) if num is not None and num.ilvl is not None else None,
        "hasMath": bool(p._p.findall(".//" + qn("m:oMath"))),
        "imageExtents": extent(p),
        "runs": [run_info(r) for r in p.runs],
    }


def style_info(style):
    rpr = style.element.rPr
    pf = style.paragraph_format
    return {
        "name": style.name,
        "font": style.font.name,
        "eastAsia": east_asia(rpr),
        "size": style.font.size.pt if style.font.size else None,
        "bold": style.font.bold,
        "italic": style.font.italic,
        "spaceBefore": pf.space_before.pt if pf.space_before is not None else None,
        "spaceAfter": pf.space_after.pt if pf.space_after is not None else None,
    }


def numbering(document):
    part = document.part.numbering_part.element
    abstract = {}
    for a in part.findall(qn("w:abstractNum")):
        levels = {}
        for lvl in a.findall(qn("w:lvl")):
            fmt = lvl.find(qn("w:numFmt"))
            text = lvl.find(qn("w:lvlText"))
            levels[lvl.get(qn("w:ilvl"))] = {"format": fmt.get(qn("w:val")), "text": text.get(qn("w:val"))}
        abstract[a.get(qn("w:abstractNumId"))] = levels
    nums = {}
    for n in part.findall(qn("w:num")):
        nums[n.get(qn("w:numId"))] = abstract[n.find(qn("w:abstractNumId")).get(qn("w:val"))]
    return nums


def main():
    document = docx.Document(sys.argv[1])
    body = []
    for block in document.element.body.iterchildren():
        if block.tag == qn("w:p"):
            body.append({"kind": "paragraph", **paragraph_info(Paragraph(block, document))})
        elif block.tag == qn("w:tbl"):
            table = Table(block, document)
            rows = [[{"text": c.text, "paragraphs": [paragraph_info(p) for p in c.paragraphs]} for c in row.cells] for row in table.rows]
            body.append({"kind": "table", "rows": rows})
    section = document.sections[0]
    docdefaults = document.styles.element.find(qn("w:docDefaults"))
    default_rpr = docdefaults.find(qn("w:rPrDefault")).find(qn("w:rPr"))
    out = {
        "body": body,
        "styles": {s.style_id: style_info(s) for s in document.styles if s.type == 1},
        "defaultEastAsia": east_asia(default_rpr),
        "defaultFont": default_rpr.find(qn("w:rFonts")).get(qn("w:ascii")),
        "defaultSize": int(default_rpr.find(qn("w:sz")).get(qn("w:val"))) / 2,
        "numbering": numbering(document),
        "margins": [section.top_margin.mm, section.right_margin.mm, section.bottom_margin.mm, section.left_margin.mm],
        "header": None if section.header.is_linked_to_previous else [p.text for p in section.header.paragraphs],
        "footer": None if section.footer.is_linked_to_previous else [p.text for p in section.footer.paragraphs],
        "footerXml": section.footer._element.xml if not section.footer.is_linked_to_previous else "",
    }
    json.dump(out, sys.stdout, ensure_ascii=False, default=str)


main()
