#!/usr/bin/python3
"""Prints a workbook as JSON, read by an independent reader: xlrd for ".xls", openpyxl for ".xlsx"
(pictures from the drawing parts of the zip). Exit code 77 when the reader is not installed."""
import json
import re
import sys
import zipfile


def read_xls(path):
    try:
        import xlrd
    except ImportError:
        sys.exit(77)
    book = xlrd.open_workbook(path)
    sheets = []
    for sheet in book.sheets():
        rows = [[sheet.cell_value(r, c) for c in range(sheet.ncols)] for r in range(sheet.nrows)]
        sheets.append({"name": sheet.name, "rows": rows})
    return {"sheets": sheets}


def pictures(path):
    found = []
    with zipfile.ZipFile(path) as archive:
        for name in sorted(archive.namelist()):
            if not re.match(r"xl/drawings/drawing\d+\.xml$", name):
                continue
            xml = archive.read(name).decode("utf-8")
            for start in re.finditer(r"<xdr:from><xdr:col>(\d+)</xdr:col><xdr:colOff>(\d+)</xdr:colOff>"
                                     r"<xdr:row>(\d+)</xdr:row><xdr:rowOff>(\d+)</xdr:rowOff>", xml):
                found.append({"drawing": name, "column": int(start.group(1)) + 1,
                              "columnOffsetEmu": int(start.group(2)), "row": int(start.group(3)) + 1,
                              "rowOffsetEmu": int(start.group(4))})
    return found


def read_xlsx(path):
    try:
        import openpyxl
    except ImportError:
        sys.exit(77)
    with open(path, "rb") as stream:  # by content: an ".xls" name may hold this format
        book = openpyxl.load_workbook(stream)
    sheets = []
    for sheet in book.worksheets:
        cells = {}
        for row in sheet.iter_rows():
            for cell in row:
                entry = {}
                if cell.value is not None:
                    entry["value"] = cell.value if isinstance(cell.value, (int, float, str)) else str(cell.value)
                if cell.alignment.horizontal:
                    entry["horizontal"] = cell.alignment.horizontal
                if cell.alignment.vertical:
                    entry["vertical"] = cell.alignment.vertical
                if cell.number_format and cell.number_format != "General":
                    entry["format"] = cell.number_format
                if cell.hyperlink is not None:
                    entry["link"] = cell.hyperlink.target
                if entry:
                    cells[cell.coordinate] = entry
        widths = {k: d.width for k, d in sheet.column_dimensions.items() if d.customWidth}
        heights = {str(k): d.height for k, d in sheet.row_dimensions.items() if d.height is not None}
        sheets.append({"name": sheet.title, "cells": cells, "widths": widths, "heights": heights})
    return {"sheets": sheets, "pictures": pictures(path)}


def main():
    path = sys.argv[1]
    with open(path, "rb") as f:
        head = f.read(4)
    data = read_xls(path) if head.startswith(b"\xd0\xcf\x11\xe0") else read_xlsx(path)
    print(json.dumps(data))


if __name__ == "__main__":
    main()
