#!/usr/bin/python3
"""Makes the users' workbooks the report tests write into: each is made by openpyxl as
"<name>.openpyxl.xlsx", then opened and saved by the spreadsheet program of the office suite as
"<name>.office.xlsx" and "<name>.office.xls". Run once; the files are committed.
Usage: make_workbooks.py <folder>"""
import datetime
import os
import shutil
import subprocess
import sys
import tempfile

from openpyxl import Workbook
from openpyxl.comments import Comment


def flow(book, headers=("Time", "Count")):
    sheet = book.active
    sheet.title = "Flow"
    sheet.append(list(headers))
    sheet.append(["08:00", "12"][: len(headers)] + [""] * (len(headers) - 2))
    sheet.append(["09:00", "7"][: len(headers)] + [""] * (len(headers) - 2))
    return sheet


def other(book):
    sheet = book.create_sheet("Other")
    sheet["A1"] = "abc"
    sheet["A2"] = 3.5
    sheet["B2"] = 42
    return sheet


def plain(book):
    sheet = flow(book)
    sheet["D2"] = "a note right of the headers"
    other(book)


def formula(book):
    flow(book)
    other(book)["B1"] = "=LEN(A1)"


def merge(book):
    flow(book)
    sheet = other(book)
    sheet["A4"] = "Budget"
    sheet.merge_cells("A4:C4")


def date(book):
    flow(book)
    sheet = other(book)
    sheet["A5"] = datetime.date(2021, 1, 1)
    sheet["A5"].number_format = "yyyy-mm-dd"
    sheet["B5"] = 1.5
    sheet["B5"].number_format = "0.00"


def note(book):
    flow(book)
    other(book)["A1"].comment = Comment("a note", "user")


def link(book):
    flow(book)
    sheet = other(book)
    sheet["A6"] = "site"
    sheet["A6"].hyperlink = "http://example.invalid/"


def headers(values):
    def make(book):
        sheet = book.active
        sheet.title = "Flow"
        for column, value in enumerate(values, start=1):
            if value:
                sheet.cell(row=1, column=column, value=value)
        for column in range(1, len(values) + 1):
            sheet.cell(row=2, column=column, value="v%d" % column)
        other(book)
    return make


def rich(book):
    # The user's own sheet first: a merged title, a formula and two dates.
    sheet = book.active
    sheet.title = "Mine"
    sheet["A1"] = "Budget"
    sheet.merge_cells("A1:C1")
    sheet["A2"] = 1
    sheet["B2"] = 2
    sheet["C2"] = "=A2+B2"
    sheet["A3"] = datetime.date(2021, 1, 1)
    sheet["B3"] = datetime.date(2021, 2, 1)
    second = book.create_sheet("Other")
    second["A1"] = "abc"
    second["B1"] = "=LEN(A1)"


MAKERS = {
    "plain": plain, "formula": formula, "merge": merge, "date": date, "note": note, "link": link,
    "header-empty": headers(["Time", "", "Count"]), "header-repeated": headers(["Time", "Time"]),
    "header-bracket": headers(["Ti]me", "Count"]), "rich": rich,
}


def main():
    folder = sys.argv[1]
    work = tempfile.mkdtemp()
    try:
        for name, maker in MAKERS.items():
            book = Workbook()
            maker(book)
            source = os.path.join(folder, name + ".openpyxl.xlsx")
            book.save(source)
            for kind, filter_name in (("xls", "xls:MS Excel 97"), ("xlsx", "xlsx:Calc MS Excel 2007 XML")):
                subprocess.run(["soffice", "-env:UserInstallation=file://" + work + "/profile", "--headless",
                                "--convert-to", filter_name, "--outdir", work, source], check=True,
                               stdout=subprocess.DEVNULL)
                shutil.move(os.path.join(work, name + ".openpyxl." + kind),
                            os.path.join(folder, name + ".office." + kind))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
