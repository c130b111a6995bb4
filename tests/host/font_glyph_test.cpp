// Text in installed fonts prints the glyphs of its characters: jobs printed by trvhost with the
// shipped model, whose downloaded bitmap characters are compared with FreeType's own rendering
// of the same characters from the font file (never with an earlier output of ours).
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"
#include "tests/support/utf8_characters.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr const char* kClock = "1767323045000";
const std::string kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

bool Exists(const std::string& path) { return std::ifstream(path).good(); }

// One character of a PCL bitmap soft font: its placement and rows of whole bytes.
struct BitmapCharacter {
  int code = 0;
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rows;
};

int Signed16(const uint8_t* p) { return int16_t(uint16_t(p[0] << 8 | p[1])); }

// The value of an escape sequence "ESC <prefix> <digits> <final>" at `at`, or -1.
long NumberAfter(const std::string& job, size_t at, size_t prefixLength, char final, size_t* end) {
  size_t i = at + prefixLength;
  size_t digits = i;
  while (i < job.size() && job[i] >= '0' && job[i] <= '9') ++i;
  if (i == digits || i >= job.size() || job[i] != final) return -1;
  *end = i + 1;
  return std::stol(job.substr(digits, i - digits));
}

// Walks the character downloads of a PCL job in the order it sends them: each character code
// ("ESC *c#E") is kept for the blocks ("ESC (s#W") that follow it, and each whole block is handed
// to `take` with that code.
template <class Take>
void ForEachCharacterBlock(const std::string& job, Take take) {
  int code = -1;
  for (size_t at = job.find('\x1b'); at != std::string::npos; at = job.find('\x1b', at + 1)) {
    size_t end = 0;
    if (job.compare(at, 3, "\x1b*c") == 0) {
      const long value = NumberAfter(job, at, 3, 'E', &end);
      if (value >= 0) code = int(value);
      continue;
    }
    if (job.compare(at, 3, "\x1b(s") != 0) continue;
    const long length = NumberAfter(job, at, 3, 'W', &end);
    if (length < 2 || end + size_t(length) > job.size()) continue;
    take(code, reinterpret_cast<const uint8_t*>(job.data() + end), size_t(length));
    at = end + size_t(length) - 1;
  }
}

// The bitmap characters a PCL job downloads: a descriptor of format 4, class 1, then the rows,
// continued by blocks of format 4 marked as continuations.
std::vector<BitmapCharacter> DownloadedBitmapCharacters(const std::string& job) {
  std::vector<BitmapCharacter> found;
  ForEachCharacterBlock(job, [&](int code, const uint8_t* block, size_t length) {
    if (block[0] != 4) return;
    if (block[1] == 1) {
      if (!found.empty()) found.back().rows.insert(found.back().rows.end(), block + 2, block + length);
    } else if (length >= 16 && block[2] == 14 && block[3] == 1) {
      BitmapCharacter character;
      character.code = code;
      character.left = Signed16(block + 6);
      character.top = Signed16(block + 8);
      character.width = Signed16(block + 10);
      character.height = Signed16(block + 12);
      character.rows.assign(block + 16, block + length);
      found.push_back(character);
    }
  });
  return found;
}

// One character of a PCL TrueType soft font (format 15, class 15): its code, glyph id and glyph
// program.
struct TrueTypeCharacter {
  int code = 0;
  int glyph = 0;
  std::string program;
};

constexpr int kNoCharacterCode = 0xFFFF;

std::vector<TrueTypeCharacter> DownloadedTrueTypeCharacters(const std::string& job) {
  std::vector<TrueTypeCharacter> found;
  ForEachCharacterBlock(job, [&](int code, const uint8_t* block, size_t length) {
    if (length < 10 || block[0] != 15 || block[1] != 0 || block[2] != 2 || block[3] != 15) return;
    TrueTypeCharacter character;
    character.code = code;
    character.glyph = int(uint16_t(block[6] << 8 | block[7]));
    character.program.assign(reinterpret_cast<const char*>(block) + 8, length - 10);
    found.push_back(character);
  });
  return found;
}

// How a line is mirrored (trvhost's mirror=): left to right, top to bottom.
struct Mirror {
  bool x = false;
  bool y = false;
};

// FreeType's 1-bit rendering of a character of the font at the pixel size, in the same form;
// flipped about the glyph origin by FreeType itself when a mirror is given.
class FaceReader {
 public:
  FaceReader(const std::string& path, unsigned pixels, Mirror mirror = {}) {
    ok_ = FT_Init_FreeType(&library_) == 0 && FT_New_Face(library_, path.c_str(), 0, &face_) == 0 &&
          FT_Set_Pixel_Sizes(face_, 0, pixels) == 0;
    if (ok_ && (mirror.x || mirror.y)) {
      FT_Matrix flip = {mirror.x ? -0x10000 : 0x10000, 0, 0, mirror.y ? -0x10000 : 0x10000};
      FT_Set_Transform(face_, &flip, nullptr);
      loadFlags_ |= FT_LOAD_NO_BITMAP;
    }
  }
  ~FaceReader() {
    if (face_) FT_Done_Face(face_);
    if (library_) FT_Done_FreeType(library_);
  }
  bool Ok() const { return ok_; }
  bool Has(uint32_t c) const { return FT_Get_Char_Index(face_, c) != 0; }
  unsigned GlyphOf(uint32_t c) const { return FT_Get_Char_Index(face_, c); }
  // The glyph's program in the face's "glyf" table, found through "loca"; false without them.
  bool Program(unsigned glyph, std::string* program) const {
    const auto* head = static_cast<const TT_Header*>(FT_Get_Sfnt_Table(face_, FT_SFNT_HEAD));
    FT_ULong locaLength = 0;
    FT_ULong glyfLength = 0;
    if (!head || FT_Load_Sfnt_Table(face_, TTAG_loca, 0, nullptr, &locaLength) != 0 ||
        FT_Load_Sfnt_Table(face_, TTAG_glyf, 0, nullptr, &glyfLength) != 0) {
      return false;
    }
    std::vector<uint8_t> loca(locaLength);
    std::string glyf(glyfLength, '\0');
    if (FT_Load_Sfnt_Table(face_, TTAG_loca, 0, loca.data(), &locaLength) != 0 ||
        FT_Load_Sfnt_Table(face_, TTAG_glyf, 0, reinterpret_cast<FT_Byte*>(&glyf[0]), &glyfLength) != 0) {
      return false;
    }
    const bool longOffsets = head->Index_To_Loc_Format != 0;
    auto offset = [&](unsigned i) -> size_t {
      if (longOffsets) {
        const size_t at = 4 * size_t(i);
        return at + 4 <= loca.size()
                   ? size_t(loca[at]) << 24 | size_t(loca[at + 1]) << 16 | size_t(loca[at + 2]) << 8 | loca[at + 3]
                   : 0;
      }
      const size_t at = 2 * size_t(i);
      return at + 2 <= loca.size() ? 2 * (size_t(loca[at]) << 8 | loca[at + 1]) : 0;
    };
    const size_t from = offset(glyph);
    const size_t to = offset(glyph + 1);
    if (to < from || to > glyf.size()) return false;
    *program = glyf.substr(from, to - from);
    return true;
  }
  // False for a character whose glyph has no ink (a space).
  bool Render(uint32_t c, BitmapCharacter* out) const {
    if (FT_Load_Char(face_, c, loadFlags_) != 0 || FT_Render_Glyph(face_->glyph, FT_RENDER_MODE_MONO) != 0) {
      return false;
    }
    const FT_Bitmap& bitmap = face_->glyph->bitmap;
    if (bitmap.width == 0 || bitmap.rows == 0) return false;
    out->left = face_->glyph->bitmap_left;
    out->top = face_->glyph->bitmap_top;
    out->width = int(bitmap.width);
    out->height = int(bitmap.rows);
    const size_t rowBytes = (bitmap.width + 7) / 8;
    out->rows.clear();
    for (unsigned r = 0; r < bitmap.rows; ++r) {
      const uint8_t* row = bitmap.buffer + int64_t(r) * bitmap.pitch;
      out->rows.insert(out->rows.end(), row, row + rowBytes);
    }
    return true;
  }

 private:
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
  FT_Int32 loadFlags_ = FT_LOAD_TARGET_MONO;
  bool ok_ = false;
};

// The ink of a character as a set of pixels relative to its origin, so that a character sent
// wider than its image (blank columns at the right) still compares equal.
std::vector<std::pair<int, int>> Ink(const BitmapCharacter& c) {
  std::vector<std::pair<int, int>> ink;
  const size_t rowBytes = size_t(c.width + 7) / 8;
  for (int r = 0; r < c.height; ++r) {
    for (int x = 0; x < c.width; ++x) {
      const size_t at = size_t(r) * rowBytes + size_t(x / 8);
      if (at < c.rows.size() && (c.rows[at] & (0x80 >> (x % 8)))) ink.emplace_back(c.left + x, c.top - r);
    }
  }
  return ink;
}

class FontGlyphTest : public ::testing::Test {
 protected:
  struct Run {
    int status = -1;
    std::string job;
    std::string errors;
  };
  Run Execute(const std::string& command, const std::string& output) {
    const std::string full = command + " >" + Quoted(dir_.File("stdout")) + " 2>" + Quoted(dir_.File("stderr"));
    const int raw = std::system(full.c_str());
    Run run;
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.job = output.empty() ? std::string() : FileBytes(output);
    run.errors = FileBytes(dir_.File("stderr"));
    return run;
  }
  // Plays the script with the settings chosen through trvsettings (none: the defaults).
  Run Print(const std::string& script, const std::vector<std::string>& choices = {}) {
    std::string devmode;
    if (!choices.empty()) {
      devmode = dir_.File("job.dm");
      std::string command =
          Quoted(TRV_SETTINGS_PROGRAM) + " --data " + Quoted(TRV_DRIVER_DATA_FILE) + " " + Quoted(devmode);
      for (const std::string& choice : choices) command += " " + Quoted(choice);
      const Run chosen = Execute(command, "");
      EXPECT_EQ(chosen.status, 0) << chosen.errors;
    }
    const std::string scriptPath = dir_.File("job.trv");
    std::ofstream(scriptPath, std::ios::binary) << script;
    const std::string out = dir_.File("job.prn");
    std::remove(out.c_str());
    return Execute(Quoted(TRV_HOST_PROGRAM) + " --driver " + Quoted(TRV_REND_LIBRARY) + " --data " +
                       Quoted(TRV_DRIVER_DATA_FILE) + " --clock " + kClock +
                       (devmode.empty() ? "" : " --devmode " + Quoted(devmode)) + " " + Quoted(scriptPath) + " " +
                       Quoted(out),
                   out);
  }

  // The job's downloaded bitmap characters are the inked characters of `text`, each once, in
  // the order they first appear, and each is FreeType's image of that character.
  static void ExpectBitmapGlyphsOf(const std::string& job, const std::string& text, const FaceReader& face) {
    std::vector<uint32_t> expected;
    for (uint32_t c : Utf8Characters(text)) {
      BitmapCharacter unused;
      if (std::find(expected.begin(), expected.end(), c) == expected.end() && face.Render(c, &unused)) {
        expected.push_back(c);
      }
    }
    const std::vector<BitmapCharacter> sent = DownloadedBitmapCharacters(job);
    if (sent.size() != expected.size()) {
      // Without 16-bit soft fonts the characters are spread over 8-bit sub-fonts, and one shared
      // by two of them is sent to each: every character sent is the image of one of the text's
      // characters, and each of those is sent.
      ASSERT_GT(sent.size(), expected.size());
      std::vector<bool> seen(expected.size(), false);
      for (const BitmapCharacter& character : sent) {
        // Letters of two scripts may share one image (Latin a, Cyrillic a): each is then seen.
        bool matched = false;
        for (size_t k = 0; k < expected.size(); ++k) {
          BitmapCharacter reference;
          ASSERT_TRUE(face.Render(expected[k], &reference));
          if (character.top == reference.top && Ink(character) == Ink(reference)) matched = seen[k] = true;
        }
        EXPECT_TRUE(matched) << "character code " << character.code;
      }
      for (size_t k = 0; k < expected.size(); ++k) EXPECT_TRUE(seen[k]) << "U+" << std::hex << expected[k];
      return;
    }
    for (size_t i = 0; i < sent.size(); ++i) {
      BitmapCharacter reference;
      ASSERT_TRUE(face.Render(expected[i], &reference));
      EXPECT_EQ(sent[i].height, reference.height) << "U+" << std::hex << expected[i];
      EXPECT_EQ(sent[i].top, reference.top) << "U+" << std::hex << expected[i];
      EXPECT_EQ(Ink(sent[i]), Ink(reference)) << "U+" << std::hex << expected[i];
    }
  }

  // The job's downloaded TrueType characters (after the font's default glyphs, and leaving out
  // the components of composite glyphs) are the characters of `text`, each once, in the order
  // they first appear: each the glyph FreeType maps the character to, with that glyph's program
  // from the face's own tables.
  static void ExpectTrueTypeGlyphsOf(const std::string& job, const std::string& text, const FaceReader& face) {
    std::vector<uint32_t> expected;
    for (uint32_t c : Utf8Characters(text)) {
      if (std::find(expected.begin(), expected.end(), c) == expected.end()) expected.push_back(c);
    }
    std::vector<TrueTypeCharacter> sent;
    for (const TrueTypeCharacter& c : DownloadedTrueTypeCharacters(job)) {
      if (c.code != kNoCharacterCode) sent.push_back(c);
    }
    ASSERT_GE(sent.size(), expected.size());
    sent.erase(sent.begin(), sent.end() - std::ptrdiff_t(expected.size()));
    for (size_t i = 0; i < sent.size(); ++i) {
      const unsigned glyph = face.GlyphOf(expected[i]);
      EXPECT_EQ(unsigned(sent[i].glyph), glyph) << "U+" << std::hex << expected[i];
      std::string program;
      ASSERT_TRUE(face.Program(glyph, &program));
      EXPECT_EQ(sent[i].program, program) << "U+" << std::hex << expected[i];
    }
  }

  TempDir dir_{"fontglyph"};
};

// TrueType as bitmaps: the sample's TrueType line goes as a bitmap soft font whose characters
// are the glyphs of the line's characters, not the glyphs their Unicode values index.
TEST_F(FontGlyphTest, TrueTypeAsBitmapsDownloadsTheGlyphsOfTheCharacters) {
  ASSERT_TRUE(Exists(kDejaVuSans));
  const std::string line = "TrueType text in DejaVu Sans, sent as a soft font";
  const std::string script =
      "start-doc name=Glyphs\nstart-page\ntext \"" + line + "\" x=300 y=4300 size=100\nsend-page\nend-doc\n";
  const Run run = Print(script, {"364/293=1"});
  ASSERT_EQ(run.status, 0) << run.errors;
  const FaceReader face(kDejaVuSans, 100);
  ASSERT_TRUE(face.Ok());
  ExpectBitmapGlyphsOf(run.job, line, face);
  // The comma is glyph 15: sent as data, never as a control code.
  EXPECT_NE(run.job.find("\x1b&p1X"), std::string::npos);
}

// One line per script in every font of the corpus that has the script's characters, printed
// as the model sends it (TrueType soft fonts, or bitmap soft fonts for faces without TrueType
// outlines) and as bitmaps (TrueType as bitmaps): every downloaded character is the glyph the
// face itself gives the character.
TEST_F(FontGlyphTest, EveryCorpusFontPrintsTheGlyphsOfItsScripts) {
  struct Script {
    const char* name;
    const char* text;
  };
  const Script scripts[] = {
      {"Latin", "Fa\u00e7ade d\u00e9j\u00e0 vu, na\u00efve \u0152uvre \u00c5gren \u00d8rsted \u00df"},
      {"Polish", "Za\u017c\u00f3\u0142\u0107 g\u0119\u015bl\u0105 ja\u017a\u0144 \u0141\u00f3d\u017a"},
      {"Greek", "\u039a\u03b1\u03bb\u03b7\u03bc\u03ad\u03c1\u03b1 \u03ba\u03cc\u03c3\u03bc\u03b5"},
      {"Cyrillic", "\u0417\u0434\u0440\u0430\u0432\u0441\u0442\u0432\u0443\u0439 \u043c\u0438\u0440"},
      {"Hebrew", "\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd"},
      {"Arabic", "\u0645\u0631\u062d\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645"},
      {"Japanese", "\u65e5\u672c\u8a9e\u306e\u30c6\u30ad\u30b9\u30c8 \u4e2d\u6587"},
      {"Korean", "\ud55c\uad6d\uc5b4 \ud14d\uc2a4\ud2b8"},
  };
  struct Corpus {
    const char* path;
    bool residentLatin;  // the model lists the face as a resident font of the Latin 1 set
  };
  const Corpus fonts[] = {
      {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", false},
      {"/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", false},
      {"/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", true},
      {"/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf", false},
      {"/usr/share/fonts/truetype/noto/NotoSerif-Regular.ttf", false},
      {"/usr/share/fonts/truetype/noto/NotoSansHebrew-Regular.ttf", false},
      {"/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf", false},
      {"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", false},
      {"/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf", false},
      {"/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf", false},
      {"/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf", false},
      {"/usr/share/fonts/truetype/liberation/LiberationMono-Regular.ttf", false},
      {"/usr/share/fonts/truetype/freefont/FreeSans.ttf", false},
      {"/usr/share/fonts/truetype/freefont/FreeSerif.ttf", false},
      {"/usr/share/fonts/truetype/freefont/FreeMono.ttf", false},
  };
  constexpr unsigned kPixels = 100;
  for (const Corpus& font : fonts) {
    SCOPED_TRACE(font.path);
    // scripts/setup installs the corpus; a font missing here is a machine set up otherwise.
    ASSERT_TRUE(Exists(font.path));
    const FaceReader face(font.path, kPixels);
    ASSERT_TRUE(face.Ok());
    std::string script = "start-doc name=Corpus\nstart-page\n";
    std::string printed;
    int y = 400;
    for (const Script& line : scripts) {
      const std::vector<char32_t> points = Utf8Characters(line.text);
      const bool has = std::all_of(points.begin(), points.end(), [&](char32_t c) { return c == ' ' || face.Has(c); });
      // Latin 1 text in a resident face prints in the printer's font: nothing is downloaded.
      if (!has || (font.residentLatin && std::string(line.name) == "Latin")) continue;
      script += "text \"" + std::string(line.text) + "\" x=300 y=" + std::to_string(y) +
                " size=" + std::to_string(kPixels) + " font=\"" + font.path + "\"\n";
      printed += line.text;
      y += 200;
    }
    ASSERT_FALSE(printed.empty());
    script += "send-page\nend-doc\n";
    const Run model = Print(script);
    ASSERT_EQ(model.status, 0) << model.errors;
    const bool outlines = !DownloadedTrueTypeCharacters(model.job).empty();
    const bool images = !DownloadedBitmapCharacters(model.job).empty();
    ASSERT_NE(outlines, images) << "one kind of soft font";
    if (outlines) {
      ExpectTrueTypeGlyphsOf(model.job, printed, face);
    } else {
      ExpectBitmapGlyphsOf(model.job, printed, face);
    }
    const Run bitmaps = Print(script, {"364/293=1"});
    ASSERT_EQ(bitmaps.status, 0) << bitmaps.errors;
    EXPECT_TRUE(DownloadedTrueTypeCharacters(bitmaps.job).empty());
    ExpectBitmapGlyphsOf(bitmaps.job, printed, face);
  }
}

// Mirrored text (a flipping world transform): the printer's TrueType soft fonts and its own
// fonts print one way round only, so the line goes as a bitmap soft font whose characters are
// FreeType's images of the line's characters rendered flipped as the line is (and, flipped,
// they are not the upright images); also in the face the model lists as the printer's Courier.
TEST_F(FontGlyphTest, MirroredTextDownloadsMirroredGlyphImages) {
  const std::string sans = kDejaVuSans;
  const std::string mono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
  const struct {
    const char* mirror;
    std::string font;
    Mirror flips;
  } cases[] = {
      {"x", sans, {true, false}},
      {"y", sans, {false, true}},
      {"xy", sans, {true, true}},
      {"x", mono, {true, false}},
  };
  const std::string line = "Mirror Rg!";
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.mirror) + " " + c.font);
    const std::string script = "start-doc name=Flipped\nstart-page\ntext \"" + line +
                               "\" x=3000 y=2000 size=100 mirror=" + c.mirror + " font=\"" + c.font +
                               "\"\nsend-page\nend-doc\n";
    const Run run = Print(script);
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_TRUE(DownloadedTrueTypeCharacters(run.job).empty());
    // Not the printer's Courier: its characters would come out the right way round.
    EXPECT_EQ(run.job.find("Mirror"), std::string::npos);
    const FaceReader face(c.font, 100, c.flips);
    ASSERT_TRUE(face.Ok());
    ExpectBitmapGlyphsOf(run.job, line, face);
    // The upright R is not among the characters sent.
    const FaceReader upright(c.font, 100);
    BitmapCharacter r;
    ASSERT_TRUE(upright.Render('R', &r));
    for (const BitmapCharacter& sent : DownloadedBitmapCharacters(run.job)) {
      EXPECT_FALSE(sent.top == r.top && Ink(sent) == Ink(r)) << "character code " << sent.code;
    }
  }
}

// The text command's font: a family name is found among the installed fonts and prints as
// its file does; a family that is not installed, a missing file, a folder and a file that is
// not a font are refused, naming the font and why, and nothing is printed.
TEST_F(FontGlyphTest, TheTextCommandFindsFamiliesAndSaysWhyAFontCannotServe) {
  auto script = [](const std::string& font) {
    return "start-doc name=Family\nstart-page\ntext \"Serif text\" x=300 y=400 size=100 font=\"" + font +
           "\"\nsend-page\nend-doc\n";
  };
  const Run byFile = Print(script("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"));
  ASSERT_EQ(byFile.status, 0) << byFile.errors;
  const Run byFamily = Print(script("DejaVu Serif"));
  ASSERT_EQ(byFamily.status, 0) << byFamily.errors;
  EXPECT_EQ(byFamily.job, byFile.job);
  EXPECT_NE(byFamily.job.find("DejaVu Serif"), std::string::npos);

  const std::string notAFont = dir_.File("notes.ttf");
  std::ofstream(notAFont) << "plain text, not a font\n";
  const struct {
    std::string font;
    std::string reason;
  } refused[] = {
      {"No Such Family", "no installed font family has this name; the nearest are \""},
      {"", "no font file or family is named"},
      {dir_.File("missing.ttf"), "No such file or directory"},
      {dir_.Path(), "it is a folder, not a font file"},
      {notAFont, "not a TrueType or OpenType font file"},
  };
  for (const auto& row : refused) {
    SCOPED_TRACE(row.font);
    const Run run = Print(script(row.font));
    EXPECT_NE(run.status, 0);
    EXPECT_TRUE(run.job.empty());
    EXPECT_NE(run.errors.find("cannot use the font \"" + row.font + "\": " + row.reason), std::string::npos)
        << run.errors;
  }
  // The refusal of an unknown family names a few installed families, not all of them, and how
  // to list them all.
  const Run unknown = Print(script("No Such Family"));
  EXPECT_NE(unknown.errors.find("(fc-list : family lists every family)"), std::string::npos) << unknown.errors;
  const std::string nearest = unknown.errors.substr(unknown.errors.find("the nearest are "));
  EXPECT_LE(std::count(nearest.begin(), nearest.end(), '"'), 2 * 5 + 2) << unknown.errors;
}

// Text in the face the model lists as the printer's Courier: Latin 1 text prints in the
// printer's font, while Greek, Cyrillic and Polish, which that font lacks, go in a downloaded
// font whose characters are the face's glyphs, never as `?`.
TEST_F(FontGlyphTest, CharactersTheResidentFontLacksGoInADownloadedFont) {
  const std::string mono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
  auto script = [&](const std::string& text) {
    return "start-doc name=Mono\nstart-page\ntext \"" + text + "\" x=300 y=400 size=100 font=\"" + mono +
           "\"\nsend-page\nend-doc\n";
  };
  const Run latin = Print(script("Resident text: the printer's Courier"));
  ASSERT_EQ(latin.status, 0) << latin.errors;
  EXPECT_TRUE(DownloadedTrueTypeCharacters(latin.job).empty());
  EXPECT_TRUE(DownloadedBitmapCharacters(latin.job).empty());
  EXPECT_NE(latin.job.find("Resident text: the printer's Courier"), std::string::npos);
  const FaceReader face(mono, 100);
  ASSERT_TRUE(face.Ok());
  for (const char* text : {"\u039a\u03b1\u03bb\u03b7\u03bc\u03ad\u03c1\u03b1",
                           "\u0417\u0434\u0440\u0430\u0432\u0441\u0442\u0432\u0443\u0439",
                           "Za\u017c\u00f3\u0142\u0107 \u0141\u00f3d\u017a"}) {
    SCOPED_TRACE(text);
    const Run run = Print(script(text));
    ASSERT_EQ(run.status, 0) << run.errors;
    // The resident font would have taken a question mark for each character.
    EXPECT_EQ(run.job.find("????"), std::string::npos);
    ExpectTrueTypeGlyphsOf(run.job, text, face);
  }
}

}  // namespace
