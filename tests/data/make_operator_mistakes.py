# Writes operator_mistakes.xlsx: a workbook with the mistakes operators make
# (cut and equal names, "3706 MHz", "27,500", 26 TPs under one satellite,
# a stray note far below the data, near-miss headers, more than a TP file
# holds). Run with python3; the tests only read the result.
import zipfile
from xml.sax.saxutils import escape
def col(i):
    s=""
    i+=1
    while i: i,r=divmod(i-1,26); s=chr(65+r)+s
    return s
def cell(r,c,v):
    ref=f"{col(c)}{r}"
    if isinstance(v,(int,float)): return f'<c r="{ref}"><v>{v}</v></c>'
    return f'<c r="{ref}" t="inlineStr"><is><t xml:space="preserve">{escape(v)}</t></is></c>'
def sheet(rows):
    out=[]
    for i,row in enumerate(rows, start=1):
        cells="".join(cell(i,c,v) for c,v in enumerate(row) if v!="" and v is not None)
        if cells: out.append(f'<row r="{i}">{cells}</row>')
    return '<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>'+"".join(out)+'</sheetData></worksheet>'
H=["ProgName(SateName)","Fre(Longitude)","SymbolRate(LocalFre1)","Polar(LocalFre2)"]
ku=[H,["#Astra 19.2E Ku-band",19.2,9750,10600]]
for i in range(25): ku.append(["",10714+39*i,22000 if i!=3 else "27.5","H" if i%2 else "V"])
ku[5][2]="27,500"; ku[6][1]="3706 MHz"; ku.append(["",10714,22000,"V"]); 
ku.append(["#Hotbird 13.0E",13,9750,10600]); ku.append(["","10719",27500,"V"]); ku.append(["","10719",29900,"V"])
ku.append(["#Hotbird 13.0E West",13,9750,10600]); ku.append(["",11034,27500,"V"])
for i in range(14): ku.append(["","","",""])
ku.append(["","","","","","","","checked by Tom"])
cb=[H,["","3840",27500,"H"],["#Asia 105.5E",105.5,5150,5150],["",3840,27500,"H"],["",12380,27500,"V"],["#Empty sat",1,5150,5150]]
ne=[["ProgName(SateName)","Fre (Longitude)","Symbol Rate","Polar(LocalFre2)"],["#Thor",1,9750,10600],["",10778,27500,"V"]]
big=[H]
for k in range(30):
    big.append([f"#Sat{k}",k,9750,10600])
    for i in range(20): big.append(["",10714+39*i,27500,"H"])
sheets=[("Ku band",ku),("C band",cb),("Thor",ne),("Big",big)]
import os
os.chdir(os.path.dirname(os.path.abspath(__file__)))
z=zipfile.ZipFile("operator_mistakes.xlsx","w",zipfile.ZIP_DEFLATED)
z.writestr("[Content_Types].xml",'<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'+"".join(f'<Override PartName="/xl/worksheets/sheet{i+1}.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>' for i in range(len(sheets)))+'</Types>')
z.writestr("_rels/.rels",'<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>')
z.writestr("xl/workbook.xml",'<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>'+"".join(f'<sheet name="{n}" sheetId="{i+1}" r:id="rId{i+1}"/>' for i,(n,_) in enumerate(sheets))+'</sheets></workbook>')
z.writestr("xl/_rels/workbook.xml.rels",'<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'+"".join(f'<Relationship Id="rId{i+1}" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet{i+1}.xml"/>' for i in range(len(sheets)))+'</Relationships>')
for i,(n,rows) in enumerate(sheets): z.writestr(f"xl/worksheets/sheet{i+1}.xml",sheet(rows))
z.close()
