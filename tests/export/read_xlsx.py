"""Prints a workbook as a spreadsheet program reads it, with openpyxl (Debian's
python3-openpyxl): the sheet, the frozen rows, then every cell of every row with its
type (s text, n number), its value and its number format, one cell a line.

Usage: read_xlsx.py BOOK.xlsx
"""
import sys

import openpyxl

book = openpyxl.load_workbook(sys.argv[1])
for sheet in book.worksheets:
    print(f"sheet {sheet.title} frozen {sheet.freeze_panes}")
    for row in sheet.iter_rows():
        for cell in row:
            print(f"{cell.coordinate} {cell.data_type} {cell.value!r} {cell.number_format}")
