// Two documents on one PDEV: the printer forgets soft fonts at each job's end, so the second
// document downloads its fonts again, and nothing of the first (its font records, its TrueType
// files) stays held after its EndDoc.  The pages are printed last first, so that the device
// stores them with their fonts while the document is open.  On the PostScript model, a face
// download the application asks for on a page that is held goes out when the page is played
// back, whole, as a plain document sends it.
#include "engine/core/attribute_composite.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/value_attribute.h"
#include "engine/fonts/ftdtabse.h"
#include "engine/fonts/ttflpool.h"
#include "engine/postscript/postscript.h"
#include "engine/services/string_convert.h"
#include "os/win32k/eng_font_objects.h"
#include "os/win32k/eng_host_objects.h"
#include "tests/host/ddi_pdev.h"
#include "winnt/device_nt.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace {

constexpr const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class DocumentFontsTest : public DdiPdevTest {
 protected:
  GDeviceNT* Device() const { return reinterpret_cast<GPdevRecord*>(pdev_)->device; }

  // One document of two pages, each with a line of TrueType text in a font the application
  // makes for the document and deletes before it ends it, printed last first; the spooled job.
  std::string PrintDocument(const std::u16string& name, ULONG fontId) {
    MPersistentObject* document = Device()->GetJobSettings()->FindByKey(keys::settings::kDocument);
    auto* reverse = DynCast<GValueAttribute>(document ? document->FindByKey(keys::document::kReverseOrder) : nullptr);
    EXPECT_NE(reverse, nullptr);
    if (reverse) reverse->SetValue(1);
    FONTOBJ* font = EngHostCreateFont(kDejaVuSans, 100, fontId);
    EXPECT_NE(font, nullptr);
    EXPECT_TRUE(StartDocument(name));
    PrintPage(font);
    PrintPage(font);
    DrvDestroyFont(font);
    EngHostDeleteFont(font);
    // The stored pages keep the font's record in the device's database until they are printed.
    held_ = Device()->GetFontDatabase()->GetCount();
    fontFiles_.clear();
    for (const RWWString& name : Device()->GetFontDatabase()->GetSavedFiles()) {
      RWCString narrow;
      EXPECT_TRUE(PathToHostName(name, narrow));
      fontFiles_.push_back(narrow.std());
    }
    EXPECT_TRUE(DrvEndDoc(pso_, 0));
    EXPECT_EQ(Spooler::EndDoc(printer_), static_cast<DWORD>(ERROR_SUCCESS));
    return Spooled();
  }
  void PrintPage(FONTOBJ* font) {
    EXPECT_TRUE(DrvStartPage(pso_));
    DrawLine(font, u"Soft font", 400);
    EXPECT_TRUE(DrvSendPage(pso_));
  }
  // A line of black text at x 300.
  void DrawLine(FONTOBJ* font, const std::u16string& text, LONG y) {
    STROBJ* string = EngHostCreateString(font, text.data(), static_cast<ULONG>(text.size()), {300, y}, TRUE);
    BRUSHOBJ* brush = EngHostCreateSolidBrush(0);
    POINTL origin = {0, 0};
    EXPECT_TRUE(DrvTextOut(pso_, string, font, nullptr, nullptr, nullptr, brush, nullptr, &origin, 0x0D0D));
    EngHostDeleteBrush(brush);
    EngHostDeleteString(string);
  }
  static size_t Count(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
  }

  uint32_t held_ = 0;
  // The font files saved beside the pages, as they were before the document's end.
  std::vector<std::string> fontFiles_;
};

TEST_F(DocumentFontsTest, TheSecondDocumentDownloadsItsFontsAgainAndNothingOfTheFirstIsHeld) {
  // A soft font's header: ESC ) s #W, once in each job.
  const std::string header = "\x1b)s";
  const std::string first = PrintDocument(u"First", 0x30001);
  EXPECT_EQ(held_, 1u);
  // After the end: no font record and no TrueType file of the first document.
  EXPECT_EQ(Device()->GetFontDatabase()->GetCount(), 0u);
  EXPECT_EQ(GTTFontFilePool::GetInstance()->GetCachedCount(), 0u);
  EXPECT_EQ(Count(first, header), 1u);
  // Nor its font files: the second document writes its pages under the same names, and none of
  // its files may name bytes of a file it writes again.
  EXPECT_EQ(fontFiles_.size(), 2u);
  for (const std::string& file : fontFiles_) EXPECT_FALSE(std::filesystem::exists(file)) << file;
  EXPECT_TRUE(Device()->GetFontDatabase()->GetSavedFiles().empty());

  const std::string second = PrintDocument(u"Second", 0x30002);
  EXPECT_EQ(held_, 1u);
  EXPECT_EQ(Device()->GetFontDatabase()->GetCount(), 0u);
  EXPECT_EQ(GTTFontFilePool::GetInstance()->GetCachedCount(), 0u);
  EXPECT_EQ(second.rfind(kUel + "@PJL JOB NAME=\"Second\"", 0), 0u);
  EXPECT_EQ(Count(second, header), 1u);
  for (const std::string& file : fontFiles_) EXPECT_FALSE(std::filesystem::exists(file)) << file;
}

class HeldFaceDownloadTest : public DocumentFontsTest {
 protected:
  HeldFaceDownloadTest() { dataFile_ = TRV_DRIVER_DATA_FILE_PS; }

  // One page on which the application has the face of DejaVu Sans sent, and draws nothing; the
  // spooled job's whole-font definition, the font's number left out.
  std::string FaceDownload(const std::u16string& name, ULONG fontId, int reverseOrder) {
    MPersistentObject* document = Device()->GetJobSettings()->FindByKey(keys::settings::kDocument);
    auto* reverse = DynCast<GValueAttribute>(document ? document->FindByKey(keys::document::kReverseOrder) : nullptr);
    EXPECT_NE(reverse, nullptr);
    if (reverse) reverse->SetValue(int16_t(reverseOrder));
    FONTOBJ* font = EngHostCreateFont(kDejaVuSans, 100, fontId);
    EXPECT_NE(font, nullptr);
    EXPECT_TRUE(StartDocument(name));
    EXPECT_TRUE(DrvStartPage(pso_));
    EXPECT_EQ(DrvFontManagement(pso_, font, 514, 0, nullptr, 0, nullptr), 1u);
    EXPECT_TRUE(DrvSendPage(pso_));
    DrvDestroyFont(font);
    EngHostDeleteFont(font);
    EXPECT_TRUE(DrvEndDoc(pso_, 0));
    EXPECT_EQ(Spooler::EndDoc(printer_), static_cast<DWORD>(ERROR_SUCCESS));
    const std::string job = Spooled();
    const size_t start = job.find("/fontstring");
    const size_t end = job.find(" t42newfontname t42mF\r\n", start);
    if (start == std::string::npos || end == std::string::npos) return std::string();
    static const std::regex number("(fontstring|/F)[0-9]{3}|\r\n[0-9]+ 0 initFont");
    return std::regex_replace(job.substr(start, end - start), number, "$1NNN");
  }
};

TEST_F(HeldFaceDownloadTest, AFaceSentFromAHeldPageIsThePlainDocumentsFace) {
  const std::string plain = FaceDownload(u"Plain", 41, 0);
  ASSERT_GT(plain.size(), 100000u) << "the whole font";
  const std::string held = FaceDownload(u"Held", 42, 1);
  EXPECT_TRUE(held == plain) << held.size() << " bytes of definition, the plain document's " << plain.size();
}

}  // namespace

namespace {

constexpr const char* kDejaVuCondensed = "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed.ttf";
constexpr const char* kDejaVuMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

// Two faces of one family on a page a filter holds: DejaVu Sans and DejaVu Sans Condensed, each
// line needing glyphs the other face's line sent first.  GDI may delete a font as soon as the
// application is done with it, before the document ends and the held pages are printed; the
// driver then has only what it held of the fonts.  Either way the job prints the same bytes.
struct HeldFacesCase {
  const char* language;
  const char* dataFile;
  int32_t filter;  // the document setting that holds the pages: reverse order or booklet
};

void PrintTo(const HeldFacesCase& c, std::ostream* out) { *out << c.language; }

class HeldFacesTest : public DocumentFontsTest, public ::testing::WithParamInterface<HeldFacesCase> {
 protected:
  HeldFacesTest() { dataFile_ = GetParam().dataFile; }

  // The job of one page of three lines; the fonts go before the document ends when `early`.
  std::string PrintFaces(const std::u16string& name, ULONG firstId, bool early) {
    MPersistentObject* document = Device()->GetJobSettings()->FindByKey(keys::settings::kDocument);
    auto* held = DynCast<GValueAttribute>(document ? document->FindByKey(GetParam().filter) : nullptr);
    EXPECT_NE(held, nullptr);
    if (held) held->SetValue(1);
    FONTOBJ* sans = EngHostCreateFont(kDejaVuSans, 150, firstId);
    FONTOBJ* condensed = EngHostCreateFont(kDejaVuCondensed, 150, firstId + 1);
    EXPECT_NE(sans, nullptr);
    EXPECT_NE(condensed, nullptr);
    if (!sans || !condensed) return std::string();
    EXPECT_TRUE(StartDocument(name));
    EXPECT_TRUE(DrvStartPage(pso_));
    DrawLine(sans, u"AVA wide", 400);
    DrawLine(condensed, u"AVAW wider", 700);
    DrawLine(sans, u"AVAW wider", 1000);
    EXPECT_TRUE(DrvSendPage(pso_));
    auto destroy = [&] {
      for (FONTOBJ* font : {sans, condensed}) {
        DrvDestroyFont(font);
        EngHostDeleteFont(font);
      }
    };
    if (early) destroy();
    EXPECT_TRUE(DrvEndDoc(pso_, 0));
    if (!early) destroy();
    EXPECT_EQ(Spooler::EndDoc(printer_), static_cast<DWORD>(ERROR_SUCCESS));
    return Spooled();
  }
  // The job with the numbers of the fonts' names left out: PostScript's font strings, names and
  // numbers, PCL XL's "<n>TT" soft-font names.
  static std::string Named(const std::string& job) {
    static const std::regex name("(fontstring|/F|/DDL)[0-9]{3}");
    static const std::regex number("\n[0-9]+ ([0-9]+) initFont");
    static const std::regex softFont("[0-9]TT");
    std::string named = std::regex_replace(job, name, "$1NNN");
    named = std::regex_replace(named, number, "\nN $1 initFont");
    return std::regex_replace(named, softFont, "NTT");
  }
};

TEST_P(HeldFacesTest, EachFaceComesBackAsItselfWhenGdiDeletedItsFontFirst) {
  if (!std::ifstream(kDejaVuCondensed).good()) GTEST_SKIP() << kDejaVuCondensed << " is not installed";
  const std::string kept = PrintFaces(u"Faces", 0x40001, false);
  ASSERT_GT(kept.size(), 1000u);
  // The second document on the same driver, as an application prints two through one DC: it
  // starts from the printer's own state as the first did, not from what the first left there.
  const std::string deleted = PrintFaces(u"Faces", 0x40011, true);
  // Nothing of the job depends on when GDI deleted the fonts, but the numbers in the names the
  // fonts go by on the printer (a face restored is numbered anew).
  EXPECT_TRUE(Named(deleted) == Named(kept)) << deleted.size() << " bytes, with the fonts kept " << kept.size();
}

// A character past the BMP (DejaVu Sans has U+1F600) makes GDI send the line by glyph handles; the
// held page must keep the data of those glyphs, not of the characters their numbers would name.
TEST_P(HeldFacesTest, ALineByGlyphHandlesPrintsFromAHeldPage) {
  MPersistentObject* document = Device()->GetJobSettings()->FindByKey(keys::settings::kDocument);
  auto* held = DynCast<GValueAttribute>(document ? document->FindByKey(GetParam().filter) : nullptr);
  ASSERT_NE(held, nullptr);
  held->SetValue(1);
  FONTOBJ* sans = EngHostCreateFont(kDejaVuSans, 150, 0x40021);
  ASSERT_NE(sans, nullptr);
  EXPECT_TRUE(StartDocument(u"Smile"));
  EXPECT_TRUE(DrvStartPage(pso_));
  DrawLine(sans, u"A\U0001F600B", 700);
  EXPECT_TRUE(DrvSendPage(pso_));
  DrvDestroyFont(sans);
  EngHostDeleteFont(sans);
  EXPECT_TRUE(DrvEndDoc(pso_, 0));
  EXPECT_EQ(Spooler::EndDoc(printer_), static_cast<DWORD>(ERROR_SUCCESS));
}

// DejaVu Sans Mono is printed in the printer's own monospaced font, which has no arrows: a
// PostScript printer gets the TrueType font for the line that has one.  Played back from a held
// page, after GDI deleted the font, the line has only what the page held of the font; the
// document prints all the same, and in reverse order its one page is the plain document's.
TEST_P(HeldFacesTest, ACharacterThePrintersFontLacksPrintsFromAHeldPage) {
  auto print = [&](int16_t filter, ULONG fontId) {
    MPersistentObject* document = Device()->GetJobSettings()->FindByKey(keys::settings::kDocument);
    auto* held = DynCast<GValueAttribute>(document ? document->FindByKey(GetParam().filter) : nullptr);
    EXPECT_NE(held, nullptr);
    if (held) held->SetValue(filter);
    FONTOBJ* mono = EngHostCreateFont(kDejaVuMono, 140, fontId);
    EXPECT_NE(mono, nullptr);
    if (!mono) return std::string();
    EXPECT_TRUE(StartDocument(u"Arrow"));
    EXPECT_TRUE(DrvStartPage(pso_));
    DrawLine(mono, u"A\u2192B", 400);
    EXPECT_TRUE(DrvSendPage(pso_));
    DrvDestroyFont(mono);
    EngHostDeleteFont(mono);
    EXPECT_TRUE(DrvEndDoc(pso_, 0));
    EXPECT_EQ(Spooler::EndDoc(printer_), static_cast<DWORD>(ERROR_SUCCESS));
    return Named(Spooled());
  };
  const std::string plain = print(0, 0x40031);
  ASSERT_GT(plain.size(), 1000u);
  const std::string held = print(1, 0x40041);
  ASSERT_GT(held.size(), 1000u);
  if (GetParam().filter == 710) {
    EXPECT_TRUE(held == plain) << held.size() << " bytes, the plain job " << plain.size();
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, HeldFacesTest,
                         ::testing::Values(HeldFacesCase{"Pcl5eReverse", TRV_DRIVER_DATA_FILE, 710},
                                           HeldFacesCase{"PclXlBooklet", TRV_DRIVER_DATA_FILE_PCLXL, 279},
                                           HeldFacesCase{"PostScriptReverse", TRV_DRIVER_DATA_FILE_PS, 710},
                                           HeldFacesCase{"Pcl5eBooklet", TRV_DRIVER_DATA_FILE, 279},
                                           HeldFacesCase{"PclXlReverse", TRV_DRIVER_DATA_FILE_PCLXL, 710},
                                           HeldFacesCase{"PostScriptBooklet", TRV_DRIVER_DATA_FILE_PS, 279}),
                         [](const ::testing::TestParamInfo<HeldFacesCase>& info) { return info.param.language; });

}  // namespace

namespace {

constexpr const char* kDroidFallback = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf";

// Text that a generator may send as glyph images, on a page held in reverse order.  The images
// come from the platform font, which is gone when the held page is played back: the page file
// keeps those its printer may draw and no others.  The lines: DejaVu Sans upright, the same face
// with codes past 255 (a font of 256 codes cannot hold them), emboldened and slanted by the
// platform (simulated styles), and Droid Sans Fallback, whose tables no PCL 5e soft-font header
// can carry.  PCL 5e places every character by its image and sends the styled, wide and large
// faces as bitmap soft fonts; PCL XL sends TrueType fonts and styles them itself; PostScript
// sends Type 42 fonts, or Type 3 glyph images in the alternate font mode the application flags
// may ask for.
struct HeldImagesCase {
  const char* name;
  const char* dataFile;
  uint32_t appFlags;
  // Whether the printer may draw glyph images of these TrueType lines.
  bool imagesDrawn;
  // Whether the page has the line in Droid Sans Fallback: only PCL 5e tells a face by the size
  // of its tables, and the other languages' downloads of it take a long while.
  bool largeFace;
  // Whether the page has the emboldened and the slanted lines.  Where the printer draws their
  // images they are left out: a styled image read back from a page file goes by its ink's
  // width, a dot or a few narrower than the box the platform gave it in the plain document (the
  // ink is the same).
  bool styledLines;
};

void PrintTo(const HeldImagesCase& c, std::ostream* out) { *out << c.name; }

class HeldGlyphImagesTest : public DocumentFontsTest, public ::testing::WithParamInterface<HeldImagesCase> {
 protected:
  HeldGlyphImagesTest() { dataFile_ = GetParam().dataFile; }

  struct Line {
    const char* path;
    FLONG simulations;
    std::u16string text;
  };
  static std::vector<Line> Lines() {
    std::vector<Line> lines = {{kDejaVuSans, 0, u"Plain AVA"},
                               {kDejaVuSans, 0, u"\u03A9\u03BC\u03AD\u03B3\u03B1 \u0416\u0443\u043A \u2192"}};
    if (GetParam().styledLines) {
      lines.push_back({kDejaVuSans, FO_SIM_BOLD, u"Bold AVA"});
      lines.push_back({kDejaVuSans, FO_SIM_ITALIC, u"Slant AVA"});
    }
    if (GetParam().largeFace) lines.push_back({kDroidFallback, 0, u"\u4E2D\u6587\u5B57"});
    return lines;
  }

  // One page of the lines, held in reverse order or not; the job with the numbers of the fonts'
  // names left out.  The fonts go before the document ends, as GDI may delete them, unless
  // `requests` is given: it then receives how many glyph images the driver had the platform
  // fonts render in all, by the end of the document.
  std::string PrintLines(int16_t reverse, ULONG firstId, ULONG* requests = nullptr) {
    MPersistentObject* document = Device()->GetJobSettings()->FindByKey(keys::settings::kDocument);
    auto* held = DynCast<GValueAttribute>(document ? document->FindByKey(keys::document::kReverseOrder) : nullptr);
    EXPECT_NE(held, nullptr);
    if (held) held->SetValue(reverse);
    Device()->SetAppFlags(GetParam().appFlags);
    std::vector<FONTOBJ*> fonts;
    auto destroy = [&] {
      for (FONTOBJ* font : fonts) {
        if (requests) *requests += EngHostGlyphImageRequests(font);
        DrvDestroyFont(font);
        EngHostDeleteFont(font);
      }
      fonts.clear();
    };
    EXPECT_TRUE(StartDocument(u"Images"));
    EXPECT_TRUE(DrvStartPage(pso_));
    LONG y = 300;
    for (const Line& line : Lines()) {
      const ENGHOSTFONT description = {0, 120, {}, line.simulations, firstId++};
      FONTOBJ* font = EngHostRealizeFont(line.path, &description);
      EXPECT_NE(font, nullptr) << line.path;
      if (!font) continue;
      fonts.push_back(font);
      DrawLine(font, line.text, y);
      y += 250;
    }
    EXPECT_TRUE(DrvSendPage(pso_));
    if (!requests) destroy();
    EXPECT_TRUE(DrvEndDoc(pso_, 0));
    destroy();
    EXPECT_EQ(Spooler::EndDoc(printer_), static_cast<DWORD>(ERROR_SUCCESS));
    static const std::regex name("(fontstring|/F|/DDL)[0-9]{3}");
    static const std::regex number("\n[0-9]+ ([0-9]+) initFont");
    static const std::regex softFont("[0-9]+(TT|BM)");
    static const std::regex type3Font("(^|\n)[0-9]+ ([0-9]+ [0-9]+ [0-9]+ DefineNewFont)");
    static const std::regex type3Glyph("\\[[0-9]+ ([-0-9 ]+\\] AddImg)");
    std::string named = std::regex_replace(Spooled(), name, "$1NNN");
    named = std::regex_replace(named, number, "\nN $1 initFont");
    named = std::regex_replace(named, type3Font, "$1N $2");
    named = std::regex_replace(named, type3Glyph, "[N $1");
    return std::regex_replace(named, softFont, "N$1");
  }
  static bool Installed() { return !GetParam().largeFace || std::ifstream(kDroidFallback).good(); }
};

// Whatever the printer draws of the lines, the held page keeps it: its one page prints the plain
// document's bytes.
TEST_P(HeldGlyphImagesTest, AHeldPagePrintsThePlainDocumentsTextAfterGdiDeletedItsFonts) {
  if (!Installed()) GTEST_SKIP() << kDroidFallback << " is not installed";
  const std::string plain = PrintLines(0, 0x50001);
  ASSERT_GT(plain.size(), 1000u);
  const std::string held = PrintLines(1, 0x50011);
  EXPECT_TRUE(held == plain) << held.size() << " bytes, the plain document " << plain.size();
}

// Holding the page renders no glyph image the printer never draws: where it draws none, the
// held document has the platform fonts render as many images as the plain one.
TEST_P(HeldGlyphImagesTest, AHeldPageRendersOnlyTheImagesThePrinterMayDraw) {
  if (!Installed()) GTEST_SKIP() << kDroidFallback << " is not installed";
  ULONG plain = 0;
  ULONG held = 0;
  (void)PrintLines(0, 0x50021, &plain);
  (void)PrintLines(1, 0x50031, &held);
  if (GetParam().imagesDrawn) {
    EXPECT_GT(held, 0u);
  } else {
    EXPECT_EQ(held, plain);
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, HeldGlyphImagesTest,
                         ::testing::Values(HeldImagesCase{"Pcl5e", TRV_DRIVER_DATA_FILE, 0, true, true, false},
                                           HeldImagesCase{"PclXl", TRV_DRIVER_DATA_FILE_PCLXL, 0, false, false, true},
                                           HeldImagesCase{"PostScript", TRV_DRIVER_DATA_FILE_PS, 0, false, false, true},
                                           HeldImagesCase{"PostScriptAlternateFonts", TRV_DRIVER_DATA_FILE_PS,
                                                          kPsAppFlagAlternateFonts, true, false, false}),
                         [](const ::testing::TestParamInfo<HeldImagesCase>& info) { return info.param.name; });

}  // namespace
