#!/usr/bin/env python3
"""Writes the hostile sheets of the benchmark: workbooks whose one sheet
holds the four headers and then, between the rows, the shapes that cost an
XML reader most. Each is timed against expat on the same part (the floor).
  names.xlsx       200,000 elements of distinct names outside ASCII
  attributes.xlsx  20,000 elements of 100 attributes each
  deep.xlsx        4,000 nests 250 elements deep
  texts.xlsx       4 texts of 4 MiB outside any cell
usage: make_hostile_sheets.py OUTDIR"""
import sys
import zipfile

HEADER = ('<row r="1">' + ''.join(
    f'<c r="{c}1" t="inlineStr"><is><t>{t}</t></is></c>'
    for c, t in zip('ABCD', ['ProgName(SateName)', 'Fre(Longitude)', 'SymbolRate(LocalFre1)',
                             'Polar(LocalFre2)'])) + '</row>')
ROW = '<row r="2"><c r="A2" t="inlineStr"><is><t>#Sat</t></is></c><c r="B2"><v>1</v></c>' \
      '<c r="C2"><v>9750</v></c><c r="D2"><v>10600</v></c></row>'


def workbook(path, middle):
    sheet = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
             '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
             '<sheetData>' + HEADER + middle + ROW + '</sheetData></worksheet>')
    main = 'http://schemas.openxmlformats.org/'
    rel = main + 'officeDocument/2006/relationships'
    with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as z:
        z.writestr('[Content_Types].xml',
                   '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="' + main +
                   'package/2006/content-types"><Default Extension="rels" ContentType='
                   '"application/vnd.openxmlformats-package.relationships+xml"/><Default '
                   'Extension="xml" ContentType="application/xml"/><Override PartName='
                   '"/xl/workbook.xml" ContentType="application/vnd.openxmlformats-'
                   'officedocument.spreadsheetml.sheet.main+xml"/><Override PartName='
                   '"/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-'
                   'officedocument.spreadsheetml.worksheet+xml"/></Types>')
        z.writestr('_rels/.rels',
                   '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="' + main +
                   'package/2006/relationships"><Relationship Id="rId1" Type="' + rel +
                   '/officeDocument" Target="xl/workbook.xml"/></Relationships>')
        z.writestr('xl/workbook.xml',
                   '<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="' + main +
                   'spreadsheetml/2006/main" xmlns:r="' + rel + '"><sheets><sheet name='
                   '"Channels" sheetId="1" r:id="rId1"/></sheets></workbook>')
        z.writestr('xl/_rels/workbook.xml.rels',
                   '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="' + main +
                   'package/2006/relationships"><Relationship Id="rId1" Type="' + rel +
                   '/worksheet" Target="worksheets/sheet1.xml"/></Relationships>')
        z.writestr('xl/worksheets/sheet1.xml', sheet)


def main():
    out = sys.argv[1].rstrip('/') + '/'
    workbook(out + 'names.xlsx', ''.join(f'<\u00e4{i}/>' for i in range(200000)))
    attributes = '<x ' + ' '.join(f'a{k}="1"' for k in range(100)) + '/>'
    workbook(out + 'attributes.xlsx', attributes * 20000)
    workbook(out + 'deep.xlsx', ('<d>' * 250 + '</d>' * 250) * 4000)
    workbook(out + 'texts.xlsx', ('<x>' + 't' * (4 << 20) + '</x>') * 4)


if __name__ == '__main__':
    main()
