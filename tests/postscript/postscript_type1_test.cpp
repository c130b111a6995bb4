// Type 1 fonts built from outlines: charstring numbers, the two encryptions, charstrings from
// the platform's outline form, the Private shell, eexec sections of at most 32,000 bytes, the
// font procset once a job, glyphs that cannot be built failing the run, and the fonts under
// Ghostscript, from a synthetic outline font and from DejaVu Sans itself.  Expected bytes are
// written by hand from the Type 1 format's rules.
#include "engine/core/attribute_keys.h"
#include "engine/fonts/bitmap_font.h"
#include "engine/fonts/text_string.h"
#include "engine/fonts/truetype_font.h"
#include "engine/fonts/ttflpool.h"
#include "engine/fonts/ttftfile.h"
#include "engine/graphics/text_graphic.h"
#include "engine/postscript/postscript_downloaded_font.h"
#include "engine/postscript/pslib_type1.h"
#include "engine/services/unicode.h"
#include "os/win32k/eng_host_objects.h"
#include "tests/postscript/ps_page.h"
#include "tests/support/ghostscript.h"
#include "tests/support/realised_font.h"
#include "tests/support/test_font.h"
#include "winnt/ddi_draw_font.h"
#include "winnt/os_factory_nt.h"
#include "winnt/truetype_font_file_pool_nt.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using ByteList = std::vector<uint8_t>;

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The platform's outline form, little-endian, points as 16.16 numbers.
class OutlineBuilder {
 public:
  OutlineBuilder(int16_t bearingX, int16_t advance, int16_t bearingY) {
    Put16(0);
    Put16(uint16_t(bearingX));
    Put16(uint16_t(advance));
    Put16(0);
    Put16(uint16_t(bearingY));
  }
  // Coordinates in 1/4 units, so that fractions can be given.
  OutlineBuilder& Contour(double x, double y) {
    Close();
    contourAt_ = bytes_.size();
    Put32(0);
    Put32(24);
    Point(x, y);
    return *this;
  }
  OutlineBuilder& Record(uint16_t type, std::vector<std::pair<double, double>> points) {
    Put16(type);
    Put16(uint16_t(points.size()));
    for (const auto& p : points) Point(p.first, p.second);
    return *this;
  }
  ByteList Done() {
    Close();
    return bytes_;
  }

 private:
  void Close() {
    if (contourAt_ == SIZE_MAX) return;
    const uint32_t size = uint32_t(bytes_.size() - contourAt_);
    for (int i = 0; i < 4; ++i) bytes_[contourAt_ + size_t(i)] = uint8_t(size >> (8 * i));
    contourAt_ = SIZE_MAX;
  }
  void Put16(uint16_t v) {
    bytes_.push_back(uint8_t(v));
    bytes_.push_back(uint8_t(v >> 8));
  }
  void Put32(uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes_.push_back(uint8_t(v >> (8 * i)));
  }
  void Point(double x, double y) {
    Put32(uint32_t(int32_t(x * 65536)));
    Put32(uint32_t(int32_t(y * 65536)));
  }
  ByteList bytes_;
  size_t contourAt_ = SIZE_MAX;
};

constexpr uint16_t kLine = 1;
constexpr uint16_t kCubic = 0x82;
constexpr uint16_t kQuadratic = 2;

TEST(Type1Charstrings, NumbersTakeTheirShortestForm) {
  const struct {
    int32_t value;
    ByteList bytes;
  } cases[] = {
      {0, {0x8B}},
      {107, {0xF6}},
      {-107, {0x20}},
      {108, {0xF7, 0x00}},
      {1131, {0xFA, 0xFF}},
      {-108, {0xFB, 0x00}},
      {-1131, {0xFE, 0xFF}},
      {1132, {0xFF, 0x00, 0x00, 0x04, 0x6C}},
      {-1132, {0xFF, 0xFF, 0xFF, 0xFB, 0x94}},
  };
  for (const auto& c : cases) {
    ByteList out = {0x55};
    EXPECT_EQ(PslibEncodeCharstringNumber(c.value, out), c.bytes.size()) << c.value;
    ByteList expected = {0x55};
    expected.insert(expected.end(), c.bytes.begin(), c.bytes.end());
    EXPECT_EQ(out, expected) << c.value;
  }
}

TEST(Type1Charstrings, EncryptionWithBothKeys) {
  uint16_t key = kPslibEexecKey;
  EXPECT_EQ(PslibEncryptByte(0x47, key), 0x9E);  // 0x47 xor 0xD9
  key = kPslibCharstringKey;
  EXPECT_EQ(PslibEncryptByte(0x47, key), 0x57);  // 0x47 xor 0x10
  EXPECT_EQ(PslibEncrypt("G", kPslibEexecKey), "9E");
  EXPECT_EQ(PslibEncrypt("G", kPslibCharstringKey), "\x57");
  const std::string plain("\x47\x24\xB5\xCA hello\0\xFF", 12);
  // Charstring cipher bytes come back through the decryption; eexec hex is upper case.
  EXPECT_EQ(PslibDecrypt(PslibEncrypt(plain, kPslibCharstringKey), kPslibCharstringKey), plain);
  const std::string hex = PslibEncrypt(plain, kPslibEexecKey);
  ASSERT_EQ(hex.size(), 24u);
  EXPECT_EQ(hex.find_first_not_of("0123456789ABCDEF"), std::string::npos);
  std::string cipher;
  for (size_t i = 0; i < hex.size(); i += 2) cipher.push_back(char(std::stoi(hex.substr(i, 2), nullptr, 16)));
  EXPECT_EQ(PslibDecrypt(cipher, kPslibEexecKey), plain);
}

// Lines, a cubic, a quadratic B-spline of two control points and one of a single point, then a
// second contour whose move starts from the last point drawn.
TEST(Type1Charstrings, OutlineBecomesRelativeCommands) {
  const ByteList outline = OutlineBuilder(10, 500, -20)
                               .Contour(10, 0)
                               .Record(kLine, {{10.75, 100}, {60, 100}})
                               .Record(kCubic, {{70, 110}, {80, 120}, {90, 90}})
                               .Record(kQuadratic, {{100, 100}, {120, 80}, {130, 60}})
                               .Record(kQuadratic, {{500, 500}})
                               .Contour(200, 60)
                               .Record(kLine, {{250, -0.5}})
                               .Done();
  ByteList charstring;
  ASSERT_EQ(PslibBuildCharstring(outline.data(), outline.size(), -1, charstring), PslibOutlineResult::kBuilt);
  const ByteList expected = {
      0x47, 0x24, 0xB5, 0xCA,               // lead bytes
      149,  119,  0xF8, 0x88, 139, 12,  7,  // 10 -20 500 0 sbw
      159,  4,                              // 20 vmoveto: from (10, -20) to (10, 0)
      239,  7,                              // 100 vlineto (10.75 is 10)
      189,  6,                              // 50 hlineto
      149,  149,  149,  149,  149, 109, 8,  // 10 10 10 10 10 -30 rrcurveto
      145,  145,  146,  139,  146, 133, 8,  // to the midpoint (110, 90): c1 (96, 96), c2 (103, 96)
      145,  132,  146,  129,  146, 126, 8,  // to (130, 60): c1 (116, 83), c2 (123, 73)
      9,                                    // closepath; the one-point record drew nothing
      209,  22,                             // 70 hmoveto: from (130, 60), not from (10, 0)
      189,  78,   5,                        // 50 -61 rlineto (-0.5 is -1)
      9,    14};                            // closepath endchar
  EXPECT_EQ(charstring, expected);
  // A given advance replaces the header's.
  ASSERT_EQ(PslibBuildCharstring(outline.data(), outline.size(), 600, charstring), PslibOutlineResult::kBuilt);
  EXPECT_EQ(ByteList(charstring.begin() + 4, charstring.begin() + 11), (ByteList{149, 119, 0xF8, 0xEC, 139, 12, 7}));
}

TEST(Type1Charstrings, BrokenOutlinesAreRefused) {
  const ByteList good = OutlineBuilder(0, 500, 0).Contour(0, 0).Record(kLine, {{0, 100}, {100, 100}}).Done();
  ByteList out;
  EXPECT_EQ(PslibBuildCharstring(nullptr, 0, -1, out), PslibOutlineResult::kNoOutline);
  EXPECT_TRUE(out.empty());
  struct Case {
    const char* what;
    ByteList bytes;
  };
  ByteList countPastEnd = good;
  countPastEnd[10 + 16 + 2] = 3;  // three points where two are
  ByteList contourPastEnd = good;
  contourPastEnd[10] = uint8_t(contourPastEnd[10] + 8);
  ByteList contourTooSmall = good;
  contourTooSmall[10] = 8;
  const Case cases[] = {{"a short header", ByteList(good.begin(), good.begin() + 6)},
                        {"a record's points past its contour", countPastEnd},
                        {"a contour past the end", contourPastEnd},
                        {"a contour smaller than its header", contourTooSmall},
                        {"bytes after the last contour", [&] {
                           ByteList b = good;
                           b.insert(b.end(), {1, 2, 3});
                           return b;
                         }()}};
  for (const Case& c : cases) {
    EXPECT_EQ(PslibBuildCharstring(c.bytes.data(), c.bytes.size(), -1, out), PslibOutlineResult::kMalformed) << c.what;
  }
  EXPECT_EQ(PslibBuildCharstring(good.data(), good.size(), -1, out), PslibOutlineResult::kBuilt);
}

// --- The generator -----------------------------------------------------------------------

// The eexec parts of a job, decrypted, without their lead bytes; each ends at the zero lines.
struct EexecPart {
  std::string plain;
  size_t at;  // where its hex starts in the job
};

std::vector<EexecPart> EexecParts(const std::string& job, const std::string& before) {
  std::vector<EexecPart> parts;
  for (size_t at = job.find(before); at != std::string::npos; at = job.find(before, at + 1)) {
    size_t line = at + before.size();
    std::string cipher;
    bool ended = false;
    while (line < job.size()) {
      const size_t end = job.find("\r\n", line);
      if (end == std::string::npos) break;
      const std::string text = job.substr(line, end - line);
      line = end + 2;
      if (text == std::string(64, '0')) {
        ended = true;
        break;
      }
      EXPECT_LE(text.size(), 64u);
      EXPECT_EQ(text.find_first_not_of("0123456789ABCDEF"), std::string::npos) << text;
      for (size_t i = 0; i + 1 < text.size(); i += 2) cipher.push_back(char(std::stoi(text.substr(i, 2), nullptr, 16)));
    }
    EXPECT_TRUE(ended);
    // Seven more lines of zeros and cleartomark.
    std::string tail;
    for (int i = 0; i < 7; ++i) tail += std::string(64, '0') + "\r\n";
    EXPECT_EQ(job.compare(line, tail.size() + 13, tail + "cleartomark\r\n"), 0);
    const std::string plain = PslibDecrypt(cipher, kPslibEexecKey);
    EXPECT_EQ(plain.substr(0, 4), "\x47\x24\xB5\xCA");
    parts.push_back({plain.size() >= 4 ? plain.substr(4) : std::string(), at});
  }
  return parts;
}

// The outlines a synthetic font gives, shared by every font made on them (a text command owns
// and deletes its font); the glyphs asked for are noted.
struct Glyphs {
  std::map<uint16_t, ByteList> outlines;
  std::map<uint16_t, bool> programOnly;  // glyph programs without an outline
  std::vector<uint16_t> asked;
};

// An outline font whose outlines the test gives: glyph index = code, 1000 units per em, every
// glyph 600 units wide; a code without an outline has no glyph program either unless listed.
class SyntheticOutlineFont : public GTTFont {
 public:
  SyntheticOutlineFont(GFontImp* implementation, std::shared_ptr<Glyphs> glyphs)
      : GTTFont(implementation, nullptr), glyphs_(std::move(glyphs)) {}
  uint32_t GetGlyphOutline(int32_t, uint16_t glyph, uint16_t, GByteBuffer** out, int32_t, int32_t, GFontInfo) override {
    glyphs_->asked.push_back(glyph);
    *out = nullptr;
    auto found = glyphs_->outlines.find(glyph);
    if (found == glyphs_->outlines.end() || found->second.empty()) return 0;
    uint8_t* data = new uint8_t[found->second.size()];
    std::memcpy(data, found->second.data(), found->second.size());
    *out = new GByteBuffer(data, uint32_t(found->second.size()), 1);
    return uint32_t(found->second.size());
  }
  uint32_t GetGlyphData(int32_t, uint16_t glyph, GByteBuffer** out) override {
    *out = nullptr;
    if (!glyphs_->outlines.count(glyph) && !glyphs_->programOnly.count(glyph)) return 0;
    uint8_t* data = new uint8_t[10]();
    *out = new GByteBuffer(data, 10, 1);
    return 10;
  }
  uint32_t ReadTableBytes(uint32_t index, uint32_t offset, int32_t, uint8_t* destination, uint32_t length) override {
    if (index != GTTTable::kHead || offset != 18 || length != 2) return 0;
    destination[0] = 1000 >> 8;
    destination[1] = 1000 & 0xFF;
    return 2;
  }
  uint16_t MapCodeToGlyph(uint16_t code, uint32_t) override { return code; }
  int32_t GetHorizontalMetrics(uint16_t, uint16_t* advance, int16_t* sideBearing) override {
    *advance = 600;
    *sideBearing = 0;
    return 1;
  }

 private:
  std::shared_ptr<Glyphs> glyphs_;
};

GFont* MakeFont(uint16_t number, std::shared_ptr<Glyphs> glyphs, int16_t height = 100, const char* face = "Synthetic") {
  GFontInfo info;
  info.height = height;
  info.ascent = int16_t(height * 4 / 5);
  info.weight = 400;
  info.encoding = 16;
  info.firstChar = 32;
  info.lastChar = 255;
  info.faceName = RWCString(face);
  GFontInstanceSpec spec;
  spec.weight = 400;
  auto* font = new SyntheticOutlineFont(new fonttest::TestFontImp(nullptr, info, spec, 2), std::move(glyphs));
  (void)font->SetFontNumber(number);
  return font;
}

// A box from (left, bottom) to (right, top) in font units, drawn counter-clockwise.
ByteList Box(int16_t left, int16_t bottom, int16_t right, int16_t top) {
  return OutlineBuilder(left, 600, bottom)
      .Contour(left, bottom)
      .Record(kLine, {{double(right), double(bottom)}, {double(right), double(top)}, {double(left), double(top)}})
      .Done();
}

// A zigzag of n points, five charstring bytes each.
ByteList Zigzag(int points) {
  std::vector<std::pair<double, double>> line;
  for (int i = 0; i < points; ++i) line.push_back({double((i % 2) * 500), double(300 + (i % 2) * 500)});
  return OutlineBuilder(0, 600, 0).Contour(0, 0).Record(kLine, line).Done();
}

// The box of the dark pixels inside the area; right and bottom are one past the last.
struct InkBox {
  int left, top, right, bottom;
  bool Empty() const { return right < left; }
};

InkBox FindInk(const ghostscript::Page& page, int left, int top, int right, int bottom) {
  InkBox box{right, bottom, left - 1, top - 1};
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x)
      if (page.Gray(x, y) < 128) {
        box.left = std::min(box.left, x);
        box.top = std::min(box.top, y);
        box.right = std::max(box.right, x + 1);
        box.bottom = std::max(box.bottom, y + 1);
      }
  return box;
}

class Type1Text : public pspage::PageFixture {
 protected:
  void TearDown() override {
    if (factory_) GOSFactory::DestroyRecorded();
  }
  void WithConverter() {
    factory_ = GOSFactoryNT::Create();
    ASSERT_NE(factory_, nullptr);
  }
  GStatus Draw(GFont* font, const std::u16string& codes, GPoint16 start, std::vector<int16_t> advances) {
    GTextStringGraphic command(font, GEncoding::kUnicode, codes.data(), advances.data(), uint16_t(codes.size()), start,
                               nullptr, nullptr);
    return generator_->DrawTextString(&command);
  }
  void NextPage() {
    ASSERT_EQ(StatusOf(new GPageEnd(new GState(keys::peripheral::kPageState), 0)), kStatusOk);
    const int16_t side = 1200;
    GState* page = new GState(keys::peripheral::kPageState);
    page->AddChild(new GMedia(RWCString("Square"), GPoint16{side, side}, GPoint16{side, side}, GPoint16{0, 0}, 0, 1,
                              600, 600, 259, 0, nullptr, nullptr));
    page->AddChild(new GTransformAttribute(0, GPoint16{0, 0}, GRealPoint(GReal(1), GReal(1))));
    ASSERT_EQ(StatusOf(new GPageStart(page, 0)), kStatusOk);
  }
  GOSFactoryNT* factory_ = nullptr;
};

// The font procset goes out once a job, before the first font; each block is defined once
// with its Private shell, and its glyphs follow in an eexec section; a space sends nothing.
TEST_F(Type1Text, FontsAndGlyphsGoOutOnceAJob) {
  WithConverter();
  StartPage();
  auto glyphs = std::make_shared<Glyphs>();
  glyphs->outlines[0x41] = Box(50, 0, 550, 700);
  glyphs->outlines[0x42] = Box(60, 0, 500, 700);
  ASSERT_EQ(Draw(MakeFont(7, glyphs), u"A B", {100, 300}, {60, 30, 60}), kStatusOk);
  const std::string first = Bytes();
  const size_t procset = first.find("/DefineNewType1Font {");
  const size_t defined = first.find("1000 0 7 DefineNewType1Font\r\n");
  ASSERT_NE(procset, std::string::npos);
  ASSERT_NE(defined, std::string::npos);
  EXPECT_LT(procset, defined);
  // The procedures go into the standard procset's dictionary.
  const size_t opened = first.find("\r\nQX_Standard_Proc begin\r\n% Type 1 fonts");
  EXPECT_NE(opened, std::string::npos);
  EXPECT_LT(opened, procset);
  EXPECT_EQ(Count(first, "DefineNewType1Font\r\n"), 1u);
  // The shell defines the font; t1mF names it.
  const std::vector<EexecPart> shells = EexecParts(first, "DefineNewType1Font\r\n");
  ASSERT_EQ(shells.size(), 1u);
  EXPECT_EQ(shells[0].plain.substr(0, 28), "dup/Private 8 dict dup begin");
  const size_t notdef = shells[0].plain.find("/.notdef 8 RD ");
  ASSERT_NE(notdef, std::string::npos);
  EXPECT_EQ(PslibDecrypt(shells[0].plain.substr(notdef + 14, 8), kPslibCharstringKey),
            std::string("\x47\x24\xB5\xCA\x8B\x8B\x0D\x0E", 8));
  EXPECT_NE(
      shells[0].plain.find(" ND end end put put dup/FontName get exch definefont pop mark currentfile\r\nclosefile "),
      std::string::npos);
  EXPECT_NE(first.find("cleartomark\r\n/F007000 /DDL007000 t1mF \r\n"), std::string::npos);
  // One glyph section holding A and B, not the space.
  const std::vector<EexecPart> sections = EexecParts(first, "\ncurrentfile eexec\r\n");
  ASSERT_EQ(sections.size(), 1u);
  const std::string& section = sections[0].plain;
  const std::string head = "/DDL007000 findfont dup /Private get begin /CharStrings get begin /G41 ";
  EXPECT_EQ(section.substr(0, head.size()), head);
  EXPECT_NE(section.find(" ND /G42 "), std::string::npos);
  EXPECT_EQ(section.find("/G20"), std::string::npos);
  EXPECT_EQ(section.substr(section.size() - 35), "end end mark currentfile closefile ");
  // The run is shown with its advances: the space moves the B along.
  EXPECT_NE(first.find("100 300 Q\r\n[  100  0  0 -100  0 0 ]  0  /F007000 DF \r\n<412042> [60 30 60 ] 0  XS\r\n"),
            std::string::npos)
      << first;
  EXPECT_EQ(glyphs->asked, (std::vector<uint16_t>{0x20, 0x41, 0x42}));

  // Again on the same page: nothing new is sent.
  ASSERT_EQ(Draw(MakeFont(7, glyphs), u"BA", {100, 500}, {60, 60}), kStatusOk);
  const std::string again = Bytes();
  EXPECT_EQ(again.find("eexec"), std::string::npos);
  EXPECT_NE(again.find("/F007000 DF "), std::string::npos);
  // The next page: another face is defined without the procset again.
  NextPage();
  auto others = std::make_shared<Glyphs>();
  others->outlines[0x43] = Box(0, 0, 500, 500);
  ASSERT_EQ(Draw(MakeFont(8, others, 100, "Other"), u"C", {100, 300}, {60}), kStatusOk);
  const std::string second = Bytes();
  EXPECT_EQ(second.find("/DefineNewType1Font {"), std::string::npos);
  EXPECT_NE(second.find("1000 0 8 DefineNewType1Font\r\n"), std::string::npos);
}

// Bitmap-font modes 1 and 2 (document value 570) send outline fonts as Type 1.
TEST_F(Type1Text, BitmapFontModesOneAndTwoChooseType1) {
  WithConverter();
  for (int16_t mode : {1, 2}) {
    SCOPED_TRACE(mode);
    pspage::JobValues job;
    job.values = {{keys::postscript::kBitmapFontMode, mode}};
    StartPage(job);
    auto glyphs = std::make_shared<Glyphs>();
    glyphs->outlines[0x41] = Box(0, 0, 500, 500);
    ASSERT_EQ(Draw(MakeFont(5, glyphs), u"A", {100, 300}, {60}), kStatusOk);
    const std::string bytes = Bytes();
    EXPECT_NE(bytes.find("1000 0 5 DefineNewType1Font\r\n"), std::string::npos);
    EXPECT_EQ(bytes.find("] AddImg"), std::string::npos);
  }
}

// The length of the glyph text a section starts with: "/Gxx n RD ", n bytes and " ND ".
size_t FirstEntryLength(const std::string& plain) {
  const size_t at = plain.find("begin /CharStrings get begin ");
  if (at == std::string::npos) return 0;
  const size_t name = at + 29;
  const size_t count = plain.find(' ', name) + 1;
  const size_t rd = plain.find(' ', count);
  return rd - name + 4 + std::stoul(plain.substr(count, rd - count)) + 4;
}

// Sections are written once past 31,500 bytes (or when the next glyph would carry them past
// 32,000) and never hold more than 32,000; glyphs of two blocks go in sections of their own
// fonts.
TEST_F(Type1Text, SectionsStayUnder32000Bytes) {
  WithConverter();
  StartPage();
  auto glyphs = std::make_shared<Glyphs>();
  std::u16string run;
  // Charstrings of 1,500 to 1,800 bytes: about twenty fill a section.
  for (char16_t c = 0x21; c < 0x21 + 50; ++c) {
    glyphs->outlines[c] = Zigzag(300 + (c % 7) * 10);
    run.push_back(c);
  }
  // A block-1 glyph in the middle of the run: Ł is code 0x121 of the code map.
  glyphs->outlines[0x141] = Box(0, 0, 500, 500);
  run.insert(run.begin() + 10, u'\u0141');
  ASSERT_EQ(Draw(MakeFont(3, glyphs), run, {100, 300}, std::vector<int16_t>(run.size(), 50)), kStatusOk);
  const std::string job = Bytes();
  const std::vector<EexecPart> sections = EexecParts(job, "\ncurrentfile eexec\r\n");
  ASSERT_GE(sections.size(), 4u);
  size_t glyphCount = 0;
  for (size_t i = 0; i < sections.size(); ++i) {
    const std::string& plain = sections[i].plain;
    SCOPED_TRACE(i);
    // The written section: its lead bytes, the glyphs and the closing tail.
    const size_t size = plain.size() + 4;
    EXPECT_LE(size, kPslibSectionMaxBytes);
    glyphCount += Count(plain, " RD ");
    const bool blockOne = plain.find("/DDL003001 findfont") == 0;
    EXPECT_TRUE(blockOne || plain.find("/DDL003000 findfont") == 0);
    // Every block-0 section but the last was full: past 31,500, or with no room for the next glyph.
    if (!blockOne && i + 2 < sections.size()) {
      const size_t next = FirstEntryLength(sections[i + 1].plain);
      EXPECT_TRUE(size > kPslibSectionFlushBytes + 35 || size + next > kPslibSectionMaxBytes) << size << " " << next;
    }
  }
  EXPECT_EQ(glyphCount, 51u);
  EXPECT_EQ(Count(job, "DefineNewType1Font\r\n"), 2u);
  // Block 1's glyph section follows its own font.
  EXPECT_GT(sections.back().at, job.find("1000 1 3 DefineNewType1Font"));
  EXPECT_EQ(sections.back().plain.find("/DDL003001 findfont"), 0u);
}

// A glyph too big for the work buffer, or with a glyph program but no outline, or with an
// outline that cannot be read, is not sent and the run fails; glyphs gathered before it still
// go out, and nothing is shown.
TEST_F(Type1Text, GlyphsThatCannotBeBuiltFailTheRun) {
  WithConverter();
  struct Case {
    const char* what;
    void (*prepare)(Glyphs&);
  };
  const Case cases[] = {
      {"too big", [](Glyphs& g) { g.outlines[0x42] = Zigzag(1700); }},
      {"no outline", [](Glyphs& g) { g.programOnly[0x42] = true; }},
      {"broken outline", [](Glyphs& g) { g.outlines[0x42] = ByteList(7, 1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartPage();
    auto glyphs = std::make_shared<Glyphs>();
    glyphs->outlines[0x41] = Box(0, 0, 500, 500);
    c.prepare(*glyphs);
    EXPECT_EQ(Draw(MakeFont(4, glyphs), u"AB", {100, 300}, {60, 60}), kStatusPsTextUnprintable);
    const std::string job = Bytes();
    const std::vector<EexecPart> sections = EexecParts(job, "\ncurrentfile eexec\r\n");
    ASSERT_EQ(sections.size(), 1u);
    EXPECT_NE(sections[0].plain.find("/G41 "), std::string::npos);
    EXPECT_EQ(sections[0].plain.find("/G42 "), std::string::npos);
    EXPECT_EQ(job.find(" DF "), std::string::npos);
  }
  // 1,500 points fit: about 7,500 bytes.
  StartPage();
  auto glyphs = std::make_shared<Glyphs>();
  glyphs->outlines[0x42] = Zigzag(1500);
  EXPECT_EQ(Draw(MakeFont(4, glyphs), u"B", {100, 300}, {60}), kStatusOk);
}

// A bitmap font whose every glyph is a solid 8 x 8 image standing on the baseline.
class SquareBitmapFont : public GBitmapFont {
 public:
  explicit SquareBitmapFont(GFontImp* implementation) : GBitmapFont(implementation, nullptr) {}
  uint32_t GetGlyphBitmap(uint16_t, int32_t, GGlyphBitmapPlacement* placement, GByteBuffer** buffer) override {
    *placement = GGlyphBitmapPlacement();
    placement->x = 0;
    placement->y = 8;
    placement->rowBits = 32;
    placement->rows = 8;
    placement->width = 8;
    uint8_t* data = new uint8_t[32]();
    for (int row = 0; row < 8; ++row) data[4 * row] = 0xFF;
    *buffer = new GByteBuffer(data, 32, 1);
    return 32;
  }
};

// Under Ghostscript at 600 dpi: boxes of a 200-pixel font at their origins, upright (the box's
// top is above the baseline), each placed by the run's advance; the third is in block 1, whose
// font DefineNewType1Font names from its operands (units, block, font number).  A Type 3 font
// in the same job keeps its own glyph matrix.
TEST_F(Type1Text, SyntheticGlyphsRenderInPlace) {
  WithConverter();
  StartPage();
  auto glyphs = std::make_shared<Glyphs>();
  // 200 pixels an em: 0.2 pixels a unit.  A: x 50..550 -> 10..110, y 0..700 -> 0..140 up.
  glyphs->outlines[0x41] = Box(50, 0, 550, 700);
  // B: x 100..300 -> 20..60, y -100..200 -> 20 below to 40 above.
  glyphs->outlines[0x42] = Box(100, -100, 300, 200);
  // Ł (code 0x121, block 1): x 0..500 -> 0..100, y 0..500 -> 0..100 up.
  glyphs->outlines[0x141] = Box(0, 0, 500, 500);
  // A font number of four digits names its fonts with all of them.
  ASSERT_EQ(Draw(MakeFont(1002, glyphs, 200), u"AB\u0141", {200, 600}, {300, 300, 300}), kStatusOk);
  GFontInfo info;
  info.height = 20;
  info.weight = 400;
  info.encoding = 16;
  info.faceName = RWCString("Squares");
  GFontInstanceSpec spec;
  spec.weight = 400;
  spec.renderFlags = GFontInstanceSpec::kBitmapGlyphs;
  auto* squares = new SquareBitmapFont(new fonttest::TestFontImp(nullptr, info, spec, 1));
  (void)squares->SetFontNumber(6);
  ASSERT_EQ(Draw(squares, u"XX", {200, 900}, {20, 20}), kStatusOk);
  const std::string job = Finish();
  EXPECT_NE(job.find("1000 1 1002 DefineNewType1Font\r\n"), std::string::npos);
  EXPECT_NE(job.find("/F1002001 /DDL1002001 t1mF"), std::string::npos);
  EXPECT_NE(job.find("DefineNewFont /F006000"), std::string::npos);
  ghostscript::Options options;
  options.resolution = 600;
  ghostscript::Result result = ghostscript::Run(job, options);
  ASSERT_TRUE(result.Ok()) << result.output;
  ASSERT_EQ(result.pages.size(), 1u);
  const ghostscript::Page& page = result.pages[0];
  const InkBox a = FindInk(page, 150, 400, 480, 700);
  EXPECT_NEAR(a.left, 210, 1);
  EXPECT_NEAR(a.right, 310, 1);
  EXPECT_NEAR(a.top, 460, 1);
  EXPECT_NEAR(a.bottom, 600, 1);
  const InkBox b = FindInk(page, 480, 400, 780, 700);
  EXPECT_NEAR(b.left, 520, 1);
  EXPECT_NEAR(b.right, 560, 1);
  EXPECT_NEAR(b.top, 560, 1);
  EXPECT_NEAR(b.bottom, 620, 1);
  const InkBox l = FindInk(page, 780, 400, 1100, 700);
  EXPECT_NEAR(l.left, 800, 1);
  EXPECT_NEAR(l.right, 900, 1);
  EXPECT_NEAR(l.top, 500, 1);
  EXPECT_NEAR(l.bottom, 600, 1);
  // The squares stand on their baseline, 8 pixels high, 20 apart.
  const InkBox x = FindInk(page, 150, 850, 400, 950);
  EXPECT_NEAR(x.left, 200, 1);
  EXPECT_NEAR(x.right, 228, 1);
  EXPECT_NEAR(x.top, 892, 1);
  EXPECT_NEAR(x.bottom, 900, 1);
}

// --- DejaVu Sans through the rendering library's font layer -----------------------------------

const char* const kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

int16_t BigEndian16(const uint8_t* at) { return int16_t(at[0] << 8 | at[1]); }

// Each glyph's ink box is its glyf box scaled to the size and placed at its origin, within a pixel.
TEST_F(Type1Text, DejaVuSansGlyphsMatchTheirGlyfBoxes) {
  WithConverter();
  ASSERT_NE(GTTFontFilePoolNT::CreateInstance(), nullptr);
  {
    constexpr int16_t kHeight = 250;
    RealisedFont realised(EngHostCreateFont(kSans, kHeight, 0));
    ASSERT_NE(realised.pfo, nullptr) << "fonts-dejavu-core provides " << kSans;
    GFontConstructionRecord record;
    record.fontSource = realised.pfo;
    record.info.encoding = GEncoding::kUnicode;
    record.info.height = kHeight;
    record.info.weight = 400;
    record.info.faceName = "DejaVu Sans";
    record.spec.weight = 400;
    record.spec.outlineEncoding = GEncoding::kUnicode;
    // The command owns the font it draws with; this one answers the test's questions.
    GTTFont font(record);
    StartPage();
    const std::u16string text = u"Ag\u00C5%";
    const int16_t step = 280;
    const GPoint16 start{60, 700};
    GTTFont* drawn = new GTTFont(record);
    (void)drawn->SetFontNumber(1);
    ASSERT_EQ(Draw(drawn, text, start, std::vector<int16_t>(text.size(), step)), kStatusOk);
    const std::string job = Finish();
    ASSERT_NE(job.find(" 0 1 DefineNewType1Font"), std::string::npos);
    ghostscript::Options options;
    options.resolution = 600;
    ghostscript::Result result = ghostscript::Run(job, options);
    ASSERT_TRUE(result.Ok()) << result.output;
    ASSERT_EQ(result.pages.size(), 1u);
    uint8_t head[2] = {0, 0};
    ASSERT_EQ(font.ReadTableBytes(GTTTable::kHead, 18, 0, head, 2), 2u);
    const double scale = double(kHeight) / double(uint16_t(BigEndian16(head)));
    for (size_t i = 0; i < text.size(); ++i) {
      SCOPED_TRACE(i);
      const uint16_t glyph = font.MapCodeToGlyph(text[i], GEncoding::kUnicode);
      GByteBuffer* program = nullptr;
      ASSERT_GE(font.GetGlyphData(0, glyph, &program), 10u);
      std::unique_ptr<GByteBuffer> held(program);
      const uint8_t* p = held->GetData();
      const int originX = start.x + int(i) * step;
      // The ink found inside the glyph's cell.
      const InkBox ink =
          FindInk(result.pages[0], originX - 20, start.y - kHeight, originX + step - 5, start.y + kHeight / 2);
      ASSERT_FALSE(ink.Empty()) << "no ink";
      EXPECT_NEAR(ink.left, originX + BigEndian16(p + 2) * scale, 1.0);
      EXPECT_NEAR(ink.bottom, start.y - BigEndian16(p + 4) * scale, 1.0);
      EXPECT_NEAR(ink.right, originX + BigEndian16(p + 6) * scale, 1.0);
      EXPECT_NEAR(ink.top, start.y - BigEndian16(p + 8) * scale, 1.0);
    }
  }
  GTTFontFilePool::DestroyInstance();
}

}  // namespace
