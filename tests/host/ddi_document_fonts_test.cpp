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
#include "os/win32k/eng_host_objects.h"
#include "tests/host/ddi_pdev.h"
#include "winnt/device_nt.h"

#include <regex>
#include <string>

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
    EXPECT_TRUE(DrvEndDoc(pso_, 0));
    EXPECT_EQ(Spooler::EndDoc(printer_), static_cast<DWORD>(ERROR_SUCCESS));
    return Spooled();
  }
  void PrintPage(FONTOBJ* font) {
    EXPECT_TRUE(DrvStartPage(pso_));
    const std::u16string text = u"Soft font";
    STROBJ* string = EngHostCreateString(font, text.data(), static_cast<ULONG>(text.size()), {300, 400}, TRUE);
    BRUSHOBJ* brush = EngHostCreateSolidBrush(0);
    POINTL origin = {0, 0};
    EXPECT_TRUE(DrvTextOut(pso_, string, font, nullptr, nullptr, nullptr, brush, nullptr, &origin, 0x0D0D));
    EngHostDeleteBrush(brush);
    EngHostDeleteString(string);
    EXPECT_TRUE(DrvSendPage(pso_));
  }
  static size_t Count(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
  }

  uint32_t held_ = 0;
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

  const std::string second = PrintDocument(u"Second", 0x30002);
  EXPECT_EQ(held_, 1u);
  EXPECT_EQ(Device()->GetFontDatabase()->GetCount(), 0u);
  EXPECT_EQ(GTTFontFilePool::GetInstance()->GetCachedCount(), 0u);
  EXPECT_EQ(second.rfind(kUel + "@PJL JOB NAME=\"Second\"", 0), 0u);
  EXPECT_EQ(Count(second, header), 1u);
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
