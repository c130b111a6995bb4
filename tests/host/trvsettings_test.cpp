// What a user chooses reaches the printer: DEVMODEs written by trvsettings with the shipped
// printer model, printed by trvhost through the rendering library, compared with the job the
// printer must receive, written by hand from the PJL header rows and the PCL 5e page set-up.
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// 2026-01-02 03:04:05 UTC, so that the header's time stamp does not move.
constexpr const char* kClock = "1767323045000";
const std::string kUel = "\x1b%-12345X";
const std::string kEmptyPage = "start-doc name=Settings\nstart-page\nsend-page\nend-doc\n";

class SettingsTest : public ::testing::Test {
 protected:
  ProgramRun Execute(const std::string& command, const std::string& outputFile) {
    return RunProgram(command, dir_, outputFile);
  }
  // trvsettings with the shipped model and the choices; the DEVMODE goes to `devmode`.
  ProgramRun Choose(const std::vector<std::string>& choices, const std::string& devmode) {
    std::string command =
        Quoted(TRV_SETTINGS_PROGRAM) + " --raw --data " + Quoted(TRV_DRIVER_DATA_FILE) + " " + Quoted(devmode);
    for (const std::string& choice : choices) command += " " + Quoted(choice);
    std::remove(devmode.c_str());
    return Execute(command, devmode);
  }
  // trvhost plays the script with the DEVMODE (none: the driver's default).
  ProgramRun Print(const std::string& devmode, const std::string& script = kEmptyPage) {
    std::string scriptPath = dir_.File("job.trv");
    std::ofstream(scriptPath, std::ios::binary) << script;
    std::string out = dir_.File("job.prn");
    std::string command = Quoted(TRV_HOST_PROGRAM) + " --driver " + Quoted(TRV_REND_LIBRARY) + " --data " +
                          Quoted(TRV_DRIVER_DATA_FILE) + " --clock " + kClock +
                          (devmode.empty() ? "" : " --devmode " + Quoted(devmode)) + " " + Quoted(scriptPath) + " " +
                          Quoted(out);
    return Execute(command, out);
  }
  // Chooses, then prints an empty page with the DEVMODE.
  ProgramRun ChooseAndPrint(const std::vector<std::string>& choices, const std::string& script = kEmptyPage) {
    std::string devmode = dir_.File("choice.dm");
    ProgramRun chosen = Choose(choices, devmode);
    EXPECT_EQ(chosen.status, 0) << chosen.stderrText;
    EXPECT_EQ(chosen.output.size(), 1172u);
    return Print(devmode, script);
  }

  TempDir dir_{"trvsettings"};
};

// The job header of the model's settings: the rows the writer adds for them, in its order.
struct Header {
  std::string copies = "";   // the QTY line, when the printer makes the copies
  std::string literal = "";  // the pages' literal PJL text (362/240), as it stands
  std::string duplex = "@PJL SET DUPLEX=OFF\r\n";
  // The finishing the pages chose: stapling off.
  std::string finish = "@PJL SET FINISH=NONE\r\n";
  std::string paper = "LETTER";
  std::string resolution = "600";
};

std::string JobHeader(const Header& h) {
  return kUel + "@PJL JOB NAME=\"Settings\"\r\n" + "@PJL COMMENT \"Context data is not available\"\r\n" +
         "@PJL SET JOBATTR=\"JobAcct4=20260102030405\"\r\n" + h.copies + h.literal + "@PJL SET VELMAR=MEDIUM\r\n" +
         h.duplex + "@PJL SET SPARNIX=OFF\r\n" + "@PJL SET OUTBIN=UPPER\r\n" + h.finish +
         "@PJL SET PAGEPROTECT=AUTO\r\n" + "@PJL SET PAPER=" + h.paper + "\r\n" + "@PJL SET TRAY1TEMP=NORMAL\r\n" +
         "@PJL SET HOLD=OFF\r\n" + "@PJL SET RESOLUTION=" + h.resolution + "\r\n" + "@PJL ENTER LANGUAGE=PCL\r\n";
}

const std::string kTrailer = kUel + "@PJL EOJ NAME=\"Settings\"\r\n" + kUel;

// One empty page: the job start at the resolution, the page set-up (paper source, orientation,
// paper, dither phase, the logical page of the whole sheet, frame of the printable area anchored
// at the printable origin), the copy count and the form feed.
struct Page {
  std::string resolution = "600";
  std::string source = "7";  // the model's default, selection by paper type: automatic
  std::string orientation = "0";
  std::string paper = "\x1b&l2A";   // Letter
  std::string phase = "5";          // 8 - ((left margin - 1) mod 8) with the 8-dot matrix
  std::string frame = "5880x7680";  // printable size in decipoints
  std::string top = "100";          // top margin in dots
  std::string left = "100";         // left margin in dots
  int sheetWidth = 6120;            // the sheet as it is fed, in decipoints
  int sheetHeight = 7920;
  std::string copies = "1";
  std::string inPage;  // what the page carries
};

// The logical-page block: offsets 0, the orientation code, a reserved 0 and the sheet's width and
// height, big-endian; then no top margin and column 0.
std::string LogicalPage(const Page& p) {
  auto field = [](int value) { return std::string{char((value >> 8) & 0xFF), char(value & 0xFF)}; };
  return "\x1b&a10W" + field(0) + field(0) + char(p.orientation[0] - '0') + std::string(1, '\0') + field(p.sheetWidth) +
         field(p.sheetHeight) + "\x1b&l0E\x1b&a0L";
}

// The raster resolution: the job's, up to the 600 dpi that PCL 5e raster takes at the most.
std::string RasterResolution(const std::string& resolution) { return std::stoi(resolution) > 600 ? "600" : resolution; }

std::string PageBytes(const Page& p) {
  return "\x1b"
         "E\x1b&u" +
         p.resolution + "D\x1b*t" + RasterResolution(p.resolution) + "R" + "\x1b&l" + p.source + "H" + "\x1b&l" +
         p.orientation + "O" + "\x1b&a0P" + p.paper + "\x1b&l0E" + "\x1b*p" + p.phase + "x14Y\x1b*pR" + LogicalPage(p) +
         "\x1b*c" + p.frame + "Y" + "\x1b*p" + p.left + "x" + p.top + "Y\x1b*c0T" + p.inPage + "\x1b&l" + p.copies +
         "X\f";
}

struct Row {
  const char* what;
  std::vector<std::string> choices;
  Header header;
  Page page;
};

Row MakeRow(const char* what, std::vector<std::string> choices, void (*edit)(Header&, Page&)) {
  Row row{what, std::move(choices), Header(), Page()};
  edit(row.header, row.page);
  return row;
}

TEST_F(SettingsTest, EveryChoiceReachesTheJob) {
  const Row rows[] = {
      MakeRow("defaults", {}, [](Header&, Page&) {}),
      // Landscape is a quarter turn: PCL's landscape, and the frame of the turned Letter.
      MakeRow("landscape", {"orientation=landscape"},
              [](Header&, Page& p) {
                p.orientation = "1";
                p.frame = "7680x5880";
              }),
      MakeRow("180", {"orientation=180"}, [](Header&, Page& p) { p.orientation = "2"; }),
      MakeRow("270", {"orientation=270"},
              [](Header&, Page& p) {
                p.orientation = "3";
                p.frame = "7680x5880";
              }),
      // A4 at 600 dpi: 4960 x 7015 dots, less 100 on each side.
      MakeRow("A4", {"paper=A4"},
              [](Header& h, Page& p) {
                h.paper = "A4";
                p.paper = "\x1b&l26A";
                p.frame = "5712x8178";
                p.sheetWidth = 5952;  // 4960 x 7015 dots
                p.sheetHeight = 8418;
              }),
      MakeRow("Legal", {"paper=legal"},
              [](Header& h, Page& p) {
                h.paper = "LEGAL";
                p.paper = "\x1b&l3A";
                p.frame = "5880x9840";
                p.sheetHeight = 10080;
              }),
      MakeRow("Executive", {"paper=Executive"},
              [](Header& h, Page& p) {
                h.paper = "EXECUTIVE";
                p.paper = "\x1b&l1A";
                p.frame = "4980x7320";
                p.sheetWidth = 5220;  // 4350 x 6300 dots
                p.sheetHeight = 7560;
              }),
      // A5: 3496 x 4960 dots; B5 (JIS): 4299 x 6071 (each size to the nearest dot); Envelope
      // #10: 2475 x 5700.
      MakeRow("A5", {"paper=A5"},
              [](Header& h, Page& p) {
                h.paper = "A5";
                p.paper = "\x1b&l25A";
                p.frame = "3956x5712";
                p.sheetWidth = 4195;
                p.sheetHeight = 5952;
              }),
      MakeRow("B5 (JIS)", {"paper=B5 (JIS)"},
              [](Header& h, Page& p) {
                h.paper = "JISB5";
                p.paper = "\x1b&l45A";
                p.frame = "4919x7046";
                p.sheetWidth = 5158;
                p.sheetHeight = 7285;
              }),
      MakeRow("Envelope #10", {"paper=envelope #10"},
              [](Header& h, Page& p) {
                h.paper = "COM10";
                p.paper = "\x1b&l81A";
                p.frame = "2730x6600";
                p.sheetWidth = 2970;
                p.sheetHeight = 6840;
              }),
      // 100 x 150 mm: 2362 x 3543 dots; the explicit size, size code 101, and the logical page
      // block because its 100-dot margins are not the usual 150.
      MakeRow("custom", {"paper=custom", "width=1000", "length=1500"},
              [](Header& h, Page& p) {
                h.paper = "CUSTOM";
                // The block in decipoints: left margin 120, 0 in portrait, orientation 0, 0, and the
                // sheet of 2362 x 3543 dots as 2834 x 4251.
                p.paper = std::string("\x1b&f2835i4252J\x1b&l101A\x1b&a10W") +
                          std::string("\x00\x78\x00\x00\x00\x00", 6) + "\x0b\x12\x10\x9b";
                p.frame = "2595x4012";
                // Then the page's own logical page, the whole sheet, takes the block's place.
                p.sheetWidth = 2834;
                p.sheetHeight = 4251;
              }),
      MakeRow("Tray 1", {"source=Tray 1"}, [](Header&, Page& p) { p.source = "4"; }),
      MakeRow("Tray 2", {"source=tray 2"}, [](Header&, Page& p) { p.source = "1"; }),
      // The 9100D has no Tray 3: its pages come from the tray the printer chooses by paper type.
      MakeRow("Tray 3, not installed", {"source=Tray 3"}, [](Header&, Page&) {}),
      MakeRow("automatic", {"source=auto"}, [](Header&, Page&) {}),
      // The model collates: the printer makes the copies of the whole document.
      MakeRow("copies collated", {"copies=3"}, [](Header& h, Page&) { h.copies = "@PJL SET QTY=3\r\n"; }),
      MakeRow("copies collated, said", {"copies=3", "collate=on"},
              [](Header& h, Page&) { h.copies = "@PJL SET QTY=3\r\n"; }),
      MakeRow("copies uncollated", {"copies=3", "collate=off"}, [](Header&, Page& p) { p.copies = "3"; }),
      // The document's duplex mode is the page's: the header sets it and no page sends ESC&l#S.
      MakeRow("long edge", {"duplex=long"},
              [](Header& h, Page&) { h.duplex = "@PJL SET DUPLEX=ON\r\n@PJL SET BINDING=LONGEDGE\r\n"; }),
      MakeRow("short edge", {"duplex=short"},
              [](Header& h, Page&) { h.duplex = "@PJL SET DUPLEX=ON\r\n@PJL SET BINDING=SHORTEDGE\r\n"; }),
      MakeRow("300 dpi", {"resolution=300"},
              [](Header& h, Page& p) {
                h.resolution = p.resolution = "300";
                p.phase = "7";
                p.top = p.left = "50";
              }),
      MakeRow("1200 dpi", {"resolution=1200"},
              [](Header& h, Page& p) {
                h.resolution = p.resolution = "1200";
                p.phase = "1";
                p.top = p.left = "200";
              }),
      // Stapling chosen as the Finishing tab chooses it: the finishing line of the job header.
      MakeRow("stapling", {"362/278=1"}, [](Header& h, Page&) { h.finish = "@PJL SET FINISH=STAPLE\r\n"; }),
      // The pages' literal PJL (the bin-process line the Paper tab makes) goes after the copies,
      // unchanged.
      MakeRow("literal PJL", {"362/240=@PJL SET OUTBINPROCESS=0\r\n"},
              [](Header& h, Page&) { h.literal = "@PJL SET OUTBINPROCESS=0\r\n"; }),
      MakeRow("literal PJL after the copies", {"362/240=@PJL SET OUTBINPROCESS=1\r\n", "copies=2"},
              [](Header& h, Page&) {
                h.copies = "@PJL SET QTY=2\r\n";
                h.literal = "@PJL SET OUTBINPROCESS=1\r\n";
              }),
      MakeRow("landscape A4 3 copies", {"orientation=landscape", "paper=A4", "copies=3"},
              [](Header& h, Page& p) {
                h.copies = "@PJL SET QTY=3\r\n";
                h.paper = "A4";
                p.orientation = "1";
                p.paper = "\x1b&l26A";
                p.frame = "8178x5712";
                p.sheetWidth = 5952;  // the A4 sheet as it is fed
                p.sheetHeight = 8418;
              }),
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ProgramRun run = ChooseAndPrint(row.choices);
    ASSERT_EQ(run.status, 0) << run.stderrText;
    EXPECT_EQ(run.output, JobHeader(row.header) + PageBytes(row.page) + kTrailer);
  }
}

// TrueType as bitmaps (job attribute 293) sends the text's font as a bitmap soft font: its
// characters go with LaserJet bitmap descriptors (format 4, 14 bytes, class 1), and no TrueType
// glyph data (the font header's GT segment, characters of class 15) is sent.
TEST_F(SettingsTest, TrueTypeAsBitmapsSendsTheTextAsABitmapSoftFont) {
  const std::string script =
      "start-doc name=Settings\nstart-page\ntext \"TrueType\" x=300 y=400 size=100\n"
      "send-page\nend-doc\n";
  const std::string bitmapCharacter = std::string("W\x04\x00\x0e\x01", 5);
  const std::string trueTypeCharacter = std::string("W\x0f\x00\x02\x0f", 5);
  const std::string glyphTable = "GT";
  ProgramRun outlines = ChooseAndPrint({}, script);
  ASSERT_EQ(outlines.status, 0) << outlines.stderrText;
  EXPECT_NE(outlines.output.find(trueTypeCharacter), std::string::npos);
  EXPECT_NE(outlines.output.find(glyphTable), std::string::npos);
  EXPECT_EQ(outlines.output.find(bitmapCharacter), std::string::npos);
  ProgramRun bitmaps = ChooseAndPrint({"364/293=1"}, script);
  ASSERT_EQ(bitmaps.status, 0) << bitmaps.stderrText;
  EXPECT_NE(bitmaps.output.find(bitmapCharacter), std::string::npos);
  EXPECT_EQ(bitmaps.output.find(trueTypeCharacter), std::string::npos);
  EXPECT_EQ(bitmaps.output.find(glyphTable), std::string::npos);
}

// The form name of a DEVMODE names the paper chosen, and a custom size clears it.
TEST_F(SettingsTest, TheFormNameNamesTheChosenPaper) {
  const std::string devmode = dir_.File("a4.dm");
  ASSERT_EQ(Choose({"paper=A4"}, devmode).status, 0);
  ProgramRun shown = Execute(Quoted(TRV_SETTINGS_PROGRAM) + " --show " + Quoted(devmode), "");
  ASSERT_EQ(shown.status, 0) << shown.stderrText;
  EXPECT_NE(shown.stdoutText.find("dmPaperSize 9\n"), std::string::npos) << shown.stdoutText;
  EXPECT_NE(shown.stdoutText.find("dmFormName \"A4\"\n"), std::string::npos) << shown.stdoutText;
  ASSERT_EQ(Choose({"paper=Legal"}, devmode).status, 0);
  shown = Execute(Quoted(TRV_SETTINGS_PROGRAM) + " --show " + Quoted(devmode), "");
  EXPECT_NE(shown.stdoutText.find("dmFormName \"Legal\"\n"), std::string::npos) << shown.stdoutText;
  ASSERT_EQ(Choose({"paper=custom", "width=1000", "length=1500"}, devmode).status, 0);
  shown = Execute(Quoted(TRV_SETTINGS_PROGRAM) + " --show " + Quoted(devmode), "");
  EXPECT_NE(shown.stdoutText.find("dmFormName \"\" (not set)\n"), std::string::npos) << shown.stdoutText;
}

TEST_F(SettingsTest, PassThroughIsOfferedAndItsBytesReachThePageInPlace) {
  const std::string script =
      "start-doc name=Settings\n"
      "start-page\n"
      "escape code=8 data=\"\\x13\\0\\0\\0\"\n"  // QUERYESCSUPPORT(PASSTHROUGH)
      "escape code=19 data=\"\\x07\\0\\x1b&l1S!!\"\n"
      "send-page\n"
      "end-doc\n";
  ProgramRun run = Print("", script);
  ASSERT_EQ(run.status, 0) << run.stderrText;
  EXPECT_NE(run.stdoutText.find("escape 8 answered 1 (the escape asked about is supported)\n"), std::string::npos)
      << run.stdoutText;
  EXPECT_NE(run.stdoutText.find("escape 19 answered 7 (7 bytes went to the printer as they are)\n"), std::string::npos)
      << run.stdoutText;
  Page page;
  page.inPage = "\x1b&l1S!!";
  EXPECT_EQ(run.output, JobHeader(Header()) + PageBytes(page) + kTrailer);
}

// A DEVMODE an application filled itself: the public part only, one field and its bit.
std::string PublicDevMode(size_t offset, int16_t value, uint32_t bit, size_t offset2 = 0, int16_t value2 = 0,
                          uint32_t bit2 = 0) {
  std::string b(220, '\0');
  auto put16 = [&b](size_t at, uint32_t v) {
    b[at] = char(v & 0xFF);
    b[at + 1] = char((v >> 8) & 0xFF);
  };
  const char16_t name[] = u"Corvane 9100";
  for (size_t i = 0; name[i]; ++i) put16(2 * i, name[i]);
  put16(64, 0x401);
  put16(68, 220);
  put16(offset, uint16_t(value));
  if (offset2) put16(offset2, uint16_t(value2));
  uint32_t fields = bit | bit2;
  for (int i = 0; i < 4; ++i) b[72 + i] = char((fields >> (8 * i)) & 0xFF);
  return b;
}

TEST_F(SettingsTest, AnApplicationsDevModeOfOneFieldPrintsIt) {
  struct Case {
    const char* what;
    std::string devmode;
    Header header;
    Page page;
  };
  Case landscape{"landscape", PublicDevMode(76, 2, 0x1), Header(), Page()};
  landscape.page.orientation = "1";
  landscape.page.frame = "7680x5880";
  Case copies{"copies", PublicDevMode(86, 3, 0x100), Header(), Page()};
  copies.page.copies = "3";  // no collate bit: the pages are copied one by one
  Case tray{"Tray 1 (Windows bin 262)", PublicDevMode(88, 262, 0x200), Header(), Page()};
  tray.page.source = "4";
  Case a4{"A4 (form 9)", PublicDevMode(78, 9, 0x2), Header(), Page()};
  a4.header.paper = "A4";
  a4.page.paper = "\x1b&l26A";
  a4.page.frame = "5712x8178";
  a4.page.sheetWidth = 5952;
  a4.page.sheetHeight = 8418;
  for (const Case& c : {landscape, copies, tray, a4}) {
    SCOPED_TRACE(c.what);
    std::string path = dir_.File("application.dm");
    std::ofstream(path, std::ios::binary) << c.devmode;
    ProgramRun run = Print(path);
    ASSERT_EQ(run.status, 0) << run.stderrText;
    EXPECT_EQ(run.output, JobHeader(c.header) + PageBytes(c.page) + kTrailer);
  }
}

TEST_F(SettingsTest, WhatTheModelDoesNotHaveIsCorrectedNeverAFailedSurface) {
  // An orientation of neither kind, an unknown form, an unknown source and a custom paper
  // without its sizes: the driver keeps portrait, takes the locale's default paper, keeps the
  // default source, and prints on the locale's default paper (Letter) for a paper it has no
  // medium for.
  const std::string cases[] = {
      PublicDevMode(76, 7, 0x1),
      PublicDevMode(78, 999, 0x2),
      PublicDevMode(88, 999, 0x200),
      PublicDevMode(78, 256, 0x2),
  };
  for (const std::string& devmode : cases) {
    std::string path = dir_.File("odd.dm");
    std::ofstream(path, std::ios::binary) << devmode;
    ProgramRun run = Print(path);
    ASSERT_EQ(run.status, 0) << run.stderrText;
    EXPECT_EQ(run.output, JobHeader(Header()) + PageBytes(Page()) + kTrailer);
  }
}

TEST_F(SettingsTest, UnknownNamesAndValuesTheModelDoesNotOfferAreRefused) {
  struct Case {
    std::vector<std::string> choices;
    const char* message;  // part of what stderr says
  } cases[] = {
      {{"colour=blue"}, "unknown setting \"colour\""},
      {{"orientation=sideways"}, "orientation takes portrait, landscape, 180, 270"},
      {{"paper=B4"}, "paper takes Letter, Legal, Executive, A4, A5, B5 (JIS), Envelope #10"},
      {{"source=Tray 9"}, "source takes auto, Tray 1, Tray 2, Tray 3"},
      {{"copies=0"}, "copies takes 1 to 999"},
      {{"copies=1000"}, "copies takes 1 to 999"},
      {{"copies=3x"}, "copies takes 1 to 999"},
      {{"collate=maybe"}, "collate takes off, on"},
      {{"duplex=both"}, "duplex takes none, long, short"},
      {{"resolution=2400"}, "resolution takes 300, 600, 1200"},
      {{"paper=custom", "width=1000"}, "paper=custom needs width and length"},
      {{"paper=custom", "width=100", "length=1500"}, "width takes 762 to 2159"},
      {{"width=1000", "length=1500"}, "width and length are the sizes of paper=custom"},
      {{"landscape"}, "\"landscape\" is not NAME=VALUE"},
      {{"render-mode=4"}, "render-mode takes auto (0), direct (1), graphics-as-raster (2), page-as-raster (3)"},
      // Literal PJL is written only as whole "@PJL" lines that keep the printer in the job's PJL.
      {{"362/240=@PJL SET A=1\r\n@PJL ENTER LANGUAGE=POSTSCRIPT\r\n"}, "362/240 (literal PJL) takes only lines"},
      {{"362/240=@PJL SET A=1\r\nshowpage\r\n"}, "362/240 (literal PJL) takes only lines"},
      {{"362/240=%-12345X@PJL SET A=1\r\n"}, "362/240 (literal PJL) takes only lines"},
      // Nor commands that change the printer's defaults or end the job, nor a word of other bytes.
      {{"362/240=@PJL SET A=1\r\n@PJL INITIALIZE\r\n"}, "362/240 (literal PJL) takes only lines"},
      {{"362/240=@PJL DEFAULT COPIES=9\r\n"}, "362/240 (literal PJL) takes only lines"},
      {{"362/240=@pjl reset\r\n"}, "362/240 (literal PJL) takes only lines"},
      {{"362/240=@PJL EOJ\r\n"}, "362/240 (literal PJL) takes only lines"},
      {{"362/240=@PJL ENTER\xc2\xa0LANGUAGE=POSTSCRIPT\r\n"}, "362/240 (literal PJL) takes only lines"},
      // Only the words that act on this job alone, which the message names as the header takes them.
      {{"362/240=@PJL SET A=1\r\n@PJL FSQUERY NAME=\"0:\"\r\n"}, "the command word SET or COMMENT, which act"},
      {{"362/240=@PJL STMSG DISPLAY=\"x\"\r\n"}, "the command word SET or COMMENT, which act"},
      // A line longer than a PJL line takes (255 bytes with its line end): 254 bytes before it.
      {{"362/240=@PJL COMMENT " + std::string(241, 'z')}, "each line at most 253 bytes long"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    std::string devmode = dir_.File("refused.dm");
    ProgramRun run = Choose(c.choices, devmode);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.stderrText.find(c.message), std::string::npos) << run.stderrText;
    EXPECT_TRUE(run.output.empty());
  }
}

// A private held job is released at the printer with its PIN: the PIN is written with the
// choice (four digits), reaches the job header, and a private job without one is refused where
// it is chosen, by name past the sheets (--raw) and through them on a printer with job storage.
TEST_F(SettingsTest, APrivateJobIsWrittenWithItsPinOrNotAtAll) {
  const std::string held = "@PJL SET HOLD=ON\r\n@PJL SET HOLDTYPE=PRIVATE\r\n@PJL SET HOLDKEY=\"0427\"\r\n";
  const std::string devmode = dir_.File("private.dm");
  ProgramRun chosen = Choose({"job-retention=private", "job-pin=0427"}, devmode);
  ASSERT_EQ(chosen.status, 0) << chosen.stderrText;
  ProgramRun printed = Print(devmode);
  ASSERT_EQ(printed.status, 0) << printed.stderrText;
  EXPECT_NE(printed.output.find(held), std::string::npos) << printed.output.substr(0, 1200);

  const std::string store = dir_.File("store");
  const std::string settings =
      Quoted(TRV_SETTINGS_PROGRAM) + " --data " + Quoted(TRV_DRIVER_DATA_FILE) + " --store " + Quoted(store) + " ";
  ASSERT_EQ(Execute(settings + "printer.job-storage=1", "").status, 0);
  const std::string sheets = dir_.File("sheets.dm");
  ProgramRun throughSheets = Execute(settings + Quoted(sheets) + " job-retention=private job-pin=0427", sheets);
  ASSERT_EQ(throughSheets.status, 0) << throughSheets.stderrText;
  // The sheets' DEVMODE also carries what the tabs write on opening (the Quick Set, the trays):
  // the PIN is compared where it matters, in the job it prints.
  ProgramRun printedThroughSheets = Print(sheets);
  ASSERT_EQ(printedThroughSheets.status, 0) << printedThroughSheets.stderrText;
  EXPECT_NE(printedThroughSheets.output.find(held), std::string::npos)
      << "the sheets keep the PIN as the name wrote it\n"
      << printedThroughSheets.output.substr(0, 1200);

  struct Case {
    std::vector<std::string> choices;
    const char* message;
  } refused[] = {
      {{"job-retention=private"}, "job-retention=private needs the PIN that releases the job: give job-pin=NNNN"},
      {{"job-pin=42"}, "job-pin takes 4 digits"},
      {{"job-pin=12a4"}, "job-pin takes 4 digits"},
      {{"job-pin=12345"}, "job-pin takes 4 digits"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.message);
    ProgramRun run = Choose(c.choices, dir_.File("refused.dm"));
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.stderrText.find(c.message), std::string::npos) << run.stderrText;
    EXPECT_TRUE(run.output.empty());
  }
  ProgramRun withoutPin = Execute(settings + Quoted(dir_.File("nopin.dm")) + " job-retention=private", "");
  EXPECT_EQ(withoutPin.status, 2);
  EXPECT_NE(withoutPin.stderrText.find("needs the PIN"), std::string::npos) << withoutPin.stderrText;
}

// A DEVMODE whose settings blob cannot be read: --show refuses it, and writing on top of it
// warns that the printer's defaults stand in for its settings.
TEST_F(SettingsTest, ADamagedSettingsBlobIsWarnedOfWhenWritingOnTopOfIt) {
  const std::string good = dir_.File("good.dm");
  ASSERT_EQ(Choose({"orientation=landscape"}, good).status, 0);
  std::string bytes = FileBytes(good);
  ASSERT_EQ(bytes.size(), 1172u);
  // The blob lies in the private part after the public 220 bytes; its middle is overwritten.
  bytes.replace(300, 300, 300, '\xaa');
  const std::string damaged = dir_.File("damaged.dm");
  std::ofstream(damaged, std::ios::binary) << bytes;
  const ProgramRun shown = Execute(Quoted(TRV_SETTINGS_PROGRAM) + " --show " + Quoted(damaged), "");
  EXPECT_EQ(shown.status, 2);
  const std::string second = dir_.File("second.dm");
  const ProgramRun written = Execute(Quoted(TRV_SETTINGS_PROGRAM) + " --data " + Quoted(TRV_DRIVER_DATA_FILE) +
                                         " --from " + Quoted(damaged) + " " + Quoted(second) + " copies=2",
                                     second);
  EXPECT_EQ(written.status, 0) << written.stderrText;
  EXPECT_NE(written.stderrText.find("warning: " + damaged + ": the settings blob"), std::string::npos)
      << written.stderrText;
  EXPECT_NE(written.stderrText.find("the printer's default settings stand in for it"), std::string::npos);
}

TEST_F(SettingsTest, AChoiceOnTopOfAnotherDevModeKeepsItsSettings) {
  std::string first = dir_.File("first.dm");
  ASSERT_EQ(Choose({"orientation=landscape", "paper=A4"}, first).status, 0);
  std::string second = dir_.File("second.dm");
  ProgramRun chosen = Execute(Quoted(TRV_SETTINGS_PROGRAM) + " --data " + Quoted(TRV_DRIVER_DATA_FILE) + " --from " +
                                  Quoted(first) + " " + Quoted(second) + " copies=3",
                              second);
  ASSERT_EQ(chosen.status, 0) << chosen.stderrText;
  ProgramRun run = Print(second);
  ASSERT_EQ(run.status, 0) << run.stderrText;
  Header header;
  header.copies = "@PJL SET QTY=3\r\n";
  header.paper = "A4";
  Page page;
  page.orientation = "1";
  page.paper = "\x1b&l26A";
  page.frame = "8178x5712";
  page.sheetWidth = 5952;  // the A4 sheet as it is fed
  page.sheetHeight = 8418;
  EXPECT_EQ(run.output, JobHeader(header) + PageBytes(page) + kTrailer);
}

// Several DEVMODEs in one run with --next: each as the command with its OUT and choices alone
// writes it (the choices of one do not reach the next); one refused leaves its OUT as it was,
// says so by its OUT, and the next is still written.
TEST_F(SettingsTest, NextWritesEachDevModeAsItsOwnCommandWould) {
  const std::string base = Quoted(TRV_SETTINGS_PROGRAM) + " --data " + Quoted(TRV_DRIVER_DATA_FILE);
  struct Output {
    const char* name;
    std::vector<std::string> choices;
  } outputs[] = {{"a4.dm", {"paper=A4", "copies=3"}},
                 {"refused.dm", {"copies=2", "paper=Parchment"}},
                 {"landscape.dm", {"orientation=landscape"}}};
  std::string command = base;
  for (const Output& output : outputs) {
    std::remove(dir_.File(output.name).c_str());
    command += std::string(output.name == outputs[0].name ? " " : " --next ") + Quoted(dir_.File(output.name));
    for (const std::string& choice : output.choices) command += " " + Quoted(choice);
  }
  std::ofstream(dir_.File("refused.dm"), std::ios::binary) << "before";
  ProgramRun run = Execute(command, "");
  EXPECT_EQ(run.status, 2) << run.stderrText;
  EXPECT_EQ(FileBytes(dir_.File("refused.dm")), "before");
  const std::string refused = "trvsettings: " + dir_.File("refused.dm") + ": ";
  EXPECT_NE(run.stderrText.find(refused + "paper"), std::string::npos) << run.stderrText;
  EXPECT_NE(run.stderrText.find(refused + "not written (status 2)\n"), std::string::npos) << run.stderrText;
  EXPECT_EQ(run.stderrText.find("a4.dm: not written"), std::string::npos) << run.stderrText;
  for (const Output& output : {outputs[0], outputs[2]}) {
    SCOPED_TRACE(output.name);
    const std::string many = FileBytes(dir_.File(output.name));
    ASSERT_EQ(many.size(), 1172u);
    std::string alone = base + " " + Quoted(dir_.File("alone.dm"));
    for (const std::string& choice : output.choices) alone += " " + Quoted(choice);
    std::remove(dir_.File("alone.dm").c_str());
    ProgramRun single = Execute(alone, dir_.File("alone.dm"));
    ASSERT_EQ(single.status, 0) << single.stderrText;
    EXPECT_TRUE(single.output == many) << "another DEVMODE than the command alone writes";
  }
  // The landscape page is Letter, the default, not the A4 chosen before it.
  ProgramRun printed = Print(dir_.File("landscape.dm"));
  ASSERT_EQ(printed.status, 0) << printed.stderrText;
  EXPECT_NE(printed.output.find("@PJL SET PAPER=LETTER\r\n"), std::string::npos);

  // --next names an OUT after a first one, and is no part of --show.
  for (const std::string& words : {std::string(" x.dm copies=2 --next"), std::string(" x.dm --next copies=2"),
                                   std::string(" --next x.dm copies=2"), std::string(" --show x.dm --next y.dm")}) {
    SCOPED_TRACE(words);
    ProgramRun bad = Execute(base + words, "");
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.stderrText.find("usage: trvsettings"), std::string::npos) << bad.stderrText;
  }
}

TEST_F(SettingsTest, ShowPrintsThePublicFieldsAndTheSettingsTree) {
  std::string devmode = dir_.File("shown.dm");
  ASSERT_EQ(Choose({"orientation=landscape", "paper=A4", "copies=3", "render-mode=2"}, devmode).status, 0);
  ProgramRun run = Execute(Quoted(TRV_SETTINGS_PROGRAM) + " --show " + Quoted(devmode), "");
  ASSERT_EQ(run.status, 0) << run.stderrText;
  for (const char* line : {"dmDeviceName \"Corvane 9100\"\n", "dmSize 220  dmDriverExtra 952\n", "dmOrientation 2\n",
                           "dmPaperSize 9\n", "dmCopies 3\n", "driver \"Corvane 9100 Series PCL 5e\"",
                           // Each setting with the name and key path that choose it.
                           "GValueAttribute (763) key 265: = 90  [orientation, 362/265]\n",
                           "GValueAttribute (763) key 291: = 3  [copies, 364/291]\n",
                           "GValueAttribute (763) key 255: = 2  [render-mode, 364/255]\n",
                           "GValueAttribute (763) key 266: = 1  [pages-per-sheet, 362/329/266]\n"}) {
    EXPECT_NE(run.stdoutText.find(line), std::string::npos) << line << "\n" << run.stdoutText;
  }
}

}  // namespace
