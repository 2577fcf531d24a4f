// Damaged and hostile files end in a clear error, never a crash, a hang or
// unbounded memory.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "support/biff_writer.h"
#include "support/raw_containers.h"
#include "support/sheet_dump.h"
#include "support/temp_dir.h"
#include "support/zip_writer.h"
#include "workbook/error.h"
#include "workbook/expat_parser.h"
#include "workbook/table.h"
#include "workbook/zip_archive.h"

namespace {

using namespace test_support;
using Kind = workbook::Error::Kind;

// One sheet named S with no rows; extraSheets is appended inside the workbook's <sheets>, to list
// sheets that have no part of their own.
XlsxLayout OneEmptySheet(const std::string& extraSheets = "") {
  XlsxLayout layout;
  layout.sheets = {{"S", "", "", ""}};
  layout.extraSheets = extraSheets;
  return layout;
}

// The members of an .xlsx package, stored, for archives written byte by byte.
std::vector<RawMember> XlsxRawMembers(const XlsxLayout& layout) {
  std::vector<RawMember> raw;
  for (const auto& [name, data] : XlsxMembers(layout)) raw.emplace_back(name, data);
  return raw;
}

// Reads every sheet of the file in full; returns the error it ended in.
std::optional<workbook::Error> ReadAll(const std::string& path) {
  // Every row of every sheet is pulled, so errors that only come up while streaming are caught as
  // well as those at open.
  try {
    auto book = workbook::OpenWorkbook(os::ByteSource::OpenFile(path));
    for (std::size_t i = 0; i < book->Sheets().size(); ++i) {
      workbook::TableReader table(book->OpenSheet(i));
      workbook::Row row;
      while (table.Next(row)) {
      }
    }
  } catch (const workbook::Error& e) {
    return e;
  } catch (const os::FileError& e) {  // the system would not read it
    return workbook::Error(workbook::Error::Kind::CannotOpen, e.what());
  }
  // No error at all: callers use EXPECT_FALSE on the empty optional to require a read without
  // errors.
  return std::nullopt;
}

// The message must contain mentions as a substring. Its ASSERT returns only from this helper, so
// the test goes on to its next case and to its cleanup.
void ExpectError(const std::string& path, Kind kind, const std::string& mentions) {
  const auto error = ReadAll(path);
  ASSERT_TRUE(error.has_value()) << "no error for " << path;
  EXPECT_EQ(error->kind(), kind) << error->what();
  EXPECT_NE(std::string(error->what()).find(mentions), std::string::npos) << error->what();
}

// Each test gets its own TempDir; WriteSheet always writes case.xlsx, so each call replaces the
// file written by the call before it.
class HostileFiles : public ::testing::Test {
 protected:
  std::string PathOf(const std::string& name) { return (dir_.path() / name).string(); }
  std::string WriteSheet(const std::string& sheetData, const std::string& sst = "") {
    const std::string path = PathOf("case.xlsx");
    WriteSimpleXlsx(path, sheetData, sst);
    return path;
  }
  std::string WriteBytes(const std::string& name, const std::string& bytes) {
    const std::string path = PathOf(name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  TempDir dir_;
};

TEST_F(HostileFiles, FilesThatAreNoWorkbook) {
  // Nothing was written at this name, so opening finds no file.
  ExpectError(PathOf("missing.xlsx"), Kind::CannotOpen, "no file");
  ExpectError(WriteBytes("text.xlsx", "ProgName,Fre\n1,2\n"), Kind::NotAWorkbook, "not a workbook");
  ExpectError(WriteBytes("empty.xls", ""), Kind::NotAWorkbook, "not a workbook");
  const std::string docx = PathOf("letter.docx");
  WriteZip(
      docx,
      {{"_rels/.rels",
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"r\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
        "relationships/officeDocument\" Target=\"word/document.xml\"/></Relationships>"},
       {"word/document.xml", "<document/>"}});
  // A package whose main relationship leads to a word-processing part, so the missing spreadsheet
  // part is the reason for the refusal.
  ExpectError(docx, Kind::NotAWorkbook, "no spreadsheet");
  const std::string folder = PathOf("folder.xlsx");
  std::filesystem::create_directory(folder);
  ExpectError(folder, Kind::CannotOpen, "not a file");
  const std::string fifo = PathOf("pipe.xlsx");
  // mkfifo must succeed, or the check below would test nothing.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ExpectError(fifo, Kind::CannotOpen, "not a file");  // at once, not waiting for a writer
}

TEST_F(HostileFiles, TruncatedAndCorruptedXlsx) {
  WriteSheet("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>");
  std::string bytes = ReadFileBytes(PathOf("case.xlsx"));
  // Keeping only the first half loses the central directory and its end record, which lie at the
  // tail of a ZIP archive.
  ExpectError(WriteBytes("half.xlsx", bytes.substr(0, bytes.size() / 2)), Kind::Damaged,
              "cut short");
  // Flip bytes inside the compressed data of the members.
  for (std::size_t i = 60; i < bytes.size() / 2; i += 97)
    bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
  // Bytes 60, 157, 254, … up to the middle are flipped; where they land depends on the compressed
  // layout, so only some error is required, of any kind.
  EXPECT_TRUE(ReadAll(WriteBytes("flipped.xlsx", bytes)).has_value());
}

TEST_F(HostileFiles, ZipBombIsStoppedAtTheCap) {
  // 1 << 20 is 1048576 bytes; 4 << 20 spaces, 4194304 bytes, compress to very little but inflate
  // to four times the cap.
  workbook::testing::SetMaxInflatedBytes(1 << 20);
  const std::string rows(4 << 20, ' ');  // inflates far past the lowered cap
  ExpectError(WriteSheet("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>" + rows), Kind::TooLarge,
              "zip bomb");
  // Runs even when ExpectError fails, since its ASSERT returns only from the helper.
  workbook::testing::SetMaxInflatedBytes(0);
}

TEST_F(HostileFiles, ZipMembersMayNotShareTheirBytesAndInflateWithinOneBudget) {
  // The data of the first member claims to run into the second's header.
  std::vector<RawMember> members = XlsxRawMembers(OneEmptySheet());
  // After the swap the sheet is the first member, and its directory entry is the first at
  // centralAt, whose bytes 20 and 24 hold its compressed and uncompressed size.
  std::swap(members[0], members[2]);  // the sheet first, its directory entry too
  std::size_t centralAt = 0;
  std::string zip = RawZip(members, {}, &centralAt);
  for (const std::size_t field : {centralAt + 20, centralAt + 24}) {  // its two sizes
    std::uint32_t size = 0;
    // Reads the size little-endian, last byte first: bytes 10 00 00 00 give 16, which is written
    // back as 56, so the data appears to run 40 bytes past its end.
    for (int i = 3; i >= 0; --i) size = size << 8 | static_cast<unsigned char>(zip[field + i]);
    zip.replace(field, 4, U32(size + 40));
  }
  ExpectError(WriteBytes("overlap.xlsx", zip), Kind::Damaged,
              "its data overlaps the member or the directory after it");

  // Three sheets that each stay below the cap, but not together.
  workbook::testing::SetMaxInflatedBytes(1 << 20);
  XlsxLayout layout;
  for (const char* name : {"A", "B", "C"})
    layout.sheets.push_back({name, "", std::string(400 << 10, ' '), ""});
  WriteXlsx(PathOf("three.xlsx"), layout);
  ExpectError(PathOf("three.xlsx"), Kind::TooLarge, "inflate to more than 1048576 bytes in all");
  workbook::testing::SetMaxInflatedBytes(0);
}

// Expat scans an unfinished token again each time input comes: none may
// grow without bound, whatever kind of token it is.
TEST_F(HostileFiles, NoXmlTokenRunsPastOneMebibyte) {
  // Past the cap by more than the chunk in which the token began.
  const std::string big((1 << 20) + 2 * workbook::ExpatParser::kChunk, 'a');
  // Five kinds of token, each built on big; the message must name the sheet part.
  const struct {
    const char* name;
    std::string xml;
  } cases[] = {
      {"attribute value", "<row r=\"1\" x=\"" + big + "\"/>"}, {"element name", "<" + big + "/>"},
      {"attribute name", "<row " + big + "=\"1\"/>"},          {"comment", "<!--" + big + "-->"},
      {"processing instruction", "<?pi " + big + "?>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A valid row follows each token, so the part does not end inside the token and only the
    // token's length can refuse it.
    ExpectError(WriteSheet(c.xml + "<row r=\"2\"><c r=\"A2\"><v>1</v></c></row>"), Kind::TooLarge,
                "runs on for more than 1 MiB (part 'xl/worksheets/sheet1.xml'");
  }
  // Just below the cap is a token like any other; long text is no token.
  const std::string almost(1000 * 1000, 'a');
  // 1000 * 1000 = 1000000 bytes stays under 1 MiB = 1048576, both in an attribute value and in a
  // comment.
  EXPECT_FALSE(ReadAll(WriteSheet("<row r=\"1\" x=\"" + almost + "\"/><!--" + almost + "-->")));
  // 3 << 20 bytes of character data in one element must be read without error.
  EXPECT_FALSE(ReadAll(WriteSheet("<x>" + std::string(3 << 20, 'a') + "</x>")));
}

TEST_F(HostileFiles, XmlWithADocumentTypeIsRefused) {
  const std::string path = PathOf("laughs.xlsx");
  auto members = XlsxMembers(OneEmptySheet());
  // members[2] is the only worksheet. The first declaration defines nested entities that each
  // expand tenfold, and the second names an external file; both must be refused for the
  // declaration itself.
  members[2].second =
      "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\"><!ENTITY lol2 "
      "\"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">]><worksheet><sheetData><row><c "
      "t=\"inlineStr\"><is><t>&lol2;</t></is></c></row></sheetData></worksheet>";
  WriteZip(path, members);
  ExpectError(path, Kind::Damaged, "document type declaration");
  members[2].second =
      "<?xml version=\"1.0\"?><!DOCTYPE x SYSTEM \"file:///etc/passwd\"><worksheet/>";
  // Written to the same path again; WriteZip truncates it first.
  WriteZip(path, members);
  ExpectError(path, Kind::Damaged, "document type declaration");
}

TEST_F(HostileFiles, DamagedSheetContentSaysWhatAndWhere) {
  struct Case {
    const char* name;
    std::string sheetData;
    const char* mentions;
  };
  // 300 unclosed <x> elements: the error expected is about depth, so it must come before the
  // missing ends are noticed at the close of the part.
  std::string deep;
  for (int i = 0; i < 300; ++i) deep += "<x>";
  // The shared string table holds one item, so index 5 in B1 is past its end; row 1048577 is one
  // past the last row, and XFE is one column past XFD.
  const Case cases[] = {
      {"sst index past the end", "<row r=\"1\"><c r=\"B1\" t=\"s\"><v>5</v></c></row>",
       "cell B1 refers to shared string 5, past the end of the 1 shared strings"},
      {"sst index not a number", "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>x</v></c></row>",
       "no number"},
      {"number that is none", "<row r=\"1\"><c r=\"C1\"><v>12abc</v></c></row>",
       "cell C1 holds '12abc'"},
      {"row past the limit", "<row r=\"1048577\"><c><v>1</v></c></row>", "row number"},
      {"bad reference", "<row r=\"1\"><c r=\"1A\"><v>1</v></c></row>", "no cell reference"},
      {"column past XFD", "<row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row>", "no cell reference"},
      {"not well-formed", "<row r=\"1\"><c><v>1</c></row>", "not well-formed"},
      {"nested too deep", deep, "nested more than"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectError(WriteSheet(c.sheetData, "<si><t>only</t></si>"), Kind::Damaged, c.mentions);
    // The file this case wrote is read again, to require that the same error also names the part.
    ExpectError(PathOf("case.xlsx"), Kind::Damaged, "xl/worksheets/sheet1.xml");
  }
}

TEST_F(HostileFiles, MissingPartsAndBrokenRelationships) {
  auto members = XlsxMembers(OneEmptySheet());
  // With one sheet, member 2 is its worksheet part; the workbook still lists the sheet.
  members.erase(members.begin() + 2);  // the sheet part
  WriteZip(PathOf("nosheet.xlsx"), members);
  ExpectError(PathOf("nosheet.xlsx"), Kind::Damaged,
              "the part 'xl/worksheets/sheet1.xml' is missing");
  // No relationship has the id rId99: the generated ones are rIdS1 and rIdSt only, since this
  // layout has no shared strings.
  auto dangling = XlsxMembers(OneEmptySheet("<sheet name=\"Lost\" r:id=\"rId99\"/>"));
  WriteZip(PathOf("dangling.xlsx"), dangling);
  ExpectError(PathOf("dangling.xlsx"), Kind::Damaged, "rId99");
}

TEST_F(HostileFiles, AHugeClaimInATinyFileCostsNothingItDoesNotNeed) {
  // 2 KB that claim cell XFD1048576: nothing is sized from the claim.
  XlsxLayout layout;
  layout.sheets = {{"S",
                    "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>h</t></is></c></row>"
                    "<row r=\"1048576\"><c r=\"XFD1048576\"><v>1</v></c></row>",
                    "<dimension ref=\"A1:XFD1048576\"/>", ""}};
  const std::string path = PathOf("claim.xlsx");
  WriteXlsx(path, layout);
  auto book = workbook::OpenWorkbook(os::ByteSource::OpenFile(path));
  workbook::TableReader table(book->OpenSheet(0));
  // 16384 names, one per column from A to XFD, as the dimension claims.
  EXPECT_EQ(table.ColumnNames().size(), 16384u);
  workbook::Row row;
  std::size_t rows = 0;
  while (table.Next(row)) ++rows;
  // 1048575 rows come from a file that holds two, one fewer than the claimed 1048576. After Next
  // returns false, row still holds the last row read, whose one cell is XFD1048576.
  EXPECT_EQ(rows, 1048575u);
  EXPECT_EQ(row.cells.size(), 1u);
}

TEST_F(HostileFiles, DamagedXlsRecords) {
  struct Case {
    const char* name;
    std::string globals;
    std::string sheet;
    Kind kind;
    const char* mentions;
  };
  // The first case claims a 50-character string, but only the five bytes of "short" follow. The
  // LABELSST case has empty globals, so index 3 has no table to fall in. Column 20000 lies past
  // 16384.
  const Case cases[] = {
      {"SST past its CONTINUE records",
       BiffStream().Record(0x00FC, U32(1) + U32(1) + U16(50) + U8(0) + "short").bytes(), "",
       Kind::Damaged, "string runs past the end"},
      {"LABELSST index past the SST", "",
       BiffStream().Record(0x00FD, U16(0) + U16(0) + U16(0) + U32(3)).bytes(), Kind::Damaged,
       "refers to shared string 3"},
      {"record shorter than its cell", "", BiffStream().Record(0x0203, U16(0) + U16(0)).bytes(),
       Kind::Damaged, "ends early"},
      {"password protected", BiffStream().Record(0x002F, U16(1) + std::string(52, '\0')).bytes(),
       "", Kind::Unsupported, "password"},
      {"a cell past the last column", "",
       BiffStream().Record(0x0203, U16(0) + U16(20000) + U16(0) + F64(1)).bytes(), Kind::Damaged,
       "past column 16384"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = PathOf("case.xls");
    WriteOle2(path, "Workbook", Biff8Workbook(c.globals, "S", c.sheet));
    ExpectError(path, c.kind, c.mentions);
  }
  // A sheet offset must lead past the globals to a worksheet's BOF.
  const std::string sheet = BiffStream().Record(0x0203, U16(0) + U16(0) + U16(0) + F64(1)).bytes();
  // A workbook whose one sheet is valid; each case below changes only the sheet's offset.
  const std::string good = Biff8Workbook("", "S", sheet);
  // Offset 0 points at the globals' own BOF, 1 << 20 lies past the stream, and good.size() points
  // at the appended chart BOF, which is the only case that appends bytes.
  const struct {
    const char* name;
    std::uint32_t offset;
    std::string chart;
    const char* mentions;
  } offsets[] = {
      {"into the globals", 0, "", "inside the workbook globals"},
      {"past the stream", 1 << 20, "", "past the end of the workbook stream"},
      {"at a chart", static_cast<std::uint32_t>(good.size()),
       BiffStream().Record(0x0809, U16(0x0600) + U16(0x0020) + std::string(12, '\0')).bytes(),
       "no worksheet begins there"},
  };
  for (const auto& c : offsets) {
    SCOPED_TRACE(c.name);
    std::string stream = good + c.chart;
    stream.replace(24, 4, U32(c.offset));  // BOUNDSHEET's offset, after the globals' BOF
    const std::string path = PathOf("offset.xls");
    WriteOle2(path, "Workbook", stream);
    ExpectError(path, Kind::Damaged, c.mentions);
  }
  // A record header that claims more than a record may hold.
  const std::string path = PathOf("cut.xls");
  // A BOF followed by a bare record header that claims 9000 bytes, with no data after it.
  WriteOle2(path, "Workbook",
            BiffStream().Record(0x0809, U16(0x0600) + U16(0x0005) + std::string(12, '\0')).bytes() +
                U16(0x00FC) + U16(9000));
  ExpectError(path, Kind::Damaged, "claims 9000 bytes");
}

// The sector number of the workbook stream's first sector, from the
// directory of an OLE2 file with 512-byte sectors.
std::uint32_t StreamStartSector(const std::string& file, std::uint32_t& fatSector) {
  // Little-endian read; the top byte is cast to unsigned before the 24-bit shift, since an int
  // cannot hold 0xFF << 24.
  auto u32 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(
        static_cast<unsigned char>(file[at]) | static_cast<unsigned char>(file[at + 1]) << 8 |
        static_cast<unsigned char>(file[at + 2]) << 16 |
        static_cast<unsigned>(static_cast<unsigned char>(file[at + 3])) << 24);
  };
  // Header offset 0x4C holds the first FAT sector and 0x30 the first directory sector; sector n
  // starts at (n + 1) * 512, after the 512-byte header.
  fatSector = u32(0x4C);
  const std::size_t dir = (std::size_t{u32(0x30)} + 1) * 512;
  for (std::size_t entry = dir; entry + 128 <= file.size(); entry += 128) {
    // Directory entries are 128 bytes long with UTF-16 names, so 'W' at byte 0 and 'o' at byte 2
    // match Workbook, and offset 0x74 is the entry's start sector; 0 is returned when no entry
    // matches.
    if (file[entry] == 'W' && file[entry + 2] == 'o') return u32(entry + 0x74);
  }
  return 0;
}

TEST_F(HostileFiles, OleSectorChainThatLoopsEndsInAnError) {
  std::string stream = Biff8Workbook(
      "", "S", BiffStream().Record(0x0203, U16(0) + U16(0) + U16(0) + F64(1)).bytes());
  stream += std::string(8192, '\0');  // past the mini-stream size, so regular sectors hold it
  const std::string path = PathOf("loop.xls");
  WriteOle2(path, "Workbook", stream);
  std::string file = ReadFileBytes(path);
  std::uint32_t fatSector = 0;
  const std::uint32_t start = StreamStartSector(file, fatSector);
  // Point the stream's second sector back at its first.
  const std::size_t fat = (std::size_t{fatSector} + 1) * 512;
  // FAT entries are 4 bytes, and the entry of sector start + 1 holds the sector that follows it;
  // pointing that entry at start makes the chain start, start + 1, start, … For start 5, the entry
  // of sector 6 is set to 5.
  const std::size_t entry = fat + 4 * (start + 1);
  file.replace(entry, 4, U32(start));
  ExpectError(WriteBytes("loop.xls", file), Kind::Damaged, "loops");
}

}  // namespace
