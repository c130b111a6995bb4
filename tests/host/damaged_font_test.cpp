// Damaged fonts through the three models: copies of an installed face with a damaged "loca",
// "glyf" or "cmap" printed by trvhost.  Each job is either refused with the font named, or
// accepted by the printer's side: Ghostscript runs the PostScript job without an error, and a
// PCL job carries none of the damaged glyph's bytes (a printer rejects a soft font whose glyph
// cannot be read).
#include "tests/support/ghostscript.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <utility>

namespace {

constexpr const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr uint16_t kGlyphOfA = 36;  // DejaVu Sans draws "A" with glyph 36

uint32_t Get(const std::string& b, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v = v << 8 | uint8_t(b[at + i]);
  return v;
}
void Put(std::string& b, size_t at, int bytes, uint32_t v) {
  for (int i = bytes - 1; i >= 0; --i, v >>= 8) b[at + i] = char(v & 0xFF);
}

// The face's bytes and where its tables lie.
struct Face {
  std::string bytes;
  std::map<std::string, std::pair<uint32_t, uint32_t>> tables;  // tag: offset, length
  bool longLoca = false;

  explicit Face(const std::string& path) : bytes(FileBytes(path)) {
    const uint32_t count = bytes.size() >= 12 ? Get(bytes, 4, 2) : 0;
    for (uint32_t i = 0; i < count; ++i) {
      const size_t record = 12 + 16 * size_t(i);
      tables[bytes.substr(record, 4)] = {Get(bytes, record + 8, 4), Get(bytes, record + 12, 4)};
    }
    if (tables.count("head")) longLoca = Get(bytes, tables["head"].first + 50, 2) == 1;
  }
  uint32_t At(const std::string& tag) const { return tables.at(tag).first; }
  size_t LocaEntry(uint16_t glyph) const { return At("loca") + (longLoca ? 4u : 2u) * glyph; }
  uint32_t GlyphOffset(const std::string& b, uint16_t glyph) const {
    return longLoca ? Get(b, LocaEntry(glyph), 4) : 2 * Get(b, LocaEntry(glyph), 2);
  }
  // The glyph's program in "glyf" as the original loca places it.
  std::pair<size_t, size_t> Glyph(uint16_t glyph) const {
    return {At("glyf") + GlyphOffset(bytes, glyph),
            GlyphOffset(bytes, uint16_t(glyph + 1)) - GlyphOffset(bytes, glyph)};
  }
};

class DamagedFontTest : public ::testing::Test {
 protected:
  struct Run {
    int status = -1;
    std::string job;
    std::string errors;
  };
  Run Print(const std::string& data, const std::string& font) {
    const std::string script = dir_.File("job.trv");
    std::ofstream(script, std::ios::binary) << "start-doc name=Damaged\nstart-page\ntext \"ABab Hello\" x=300 y=400 "
                                               "size=100 font=\"" +
                                                   font + "\"\nsend-page\nend-doc\n";
    const std::string out = dir_.File("job.prn");
    std::remove(out.c_str());
    const std::string command = Quoted(TRV_HOST_PROGRAM) + " --driver " + Quoted(TRV_REND_LIBRARY) + " --data " +
                                Quoted(data) + " " + Quoted(script) + " " + Quoted(out) + " 2>" +
                                Quoted(dir_.File("stderr"));
    const int raw = std::system(command.c_str());
    Run run;
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.job = FileBytes(out);
    run.errors = FileBytes(dir_.File("stderr"));
    return run;
  }
  TempDir dir_{"damagedfont"};
};

TEST_F(DamagedFontTest, EachJobIsRefusedNamingTheFontOrAcceptedByThePrinter) {
  const Face face(kDejaVuSans);
  ASSERT_TRUE(face.tables.count("loca") && face.tables.count("glyf") && face.tables.count("cmap"));
  // Plain names, not a structured binding: the damages' lambdas capture them.
  const std::pair<size_t, size_t> glyph = face.Glyph(kGlyphOfA);
  const size_t glyphAt = glyph.first;
  const size_t glyphLength = glyph.second;
  ASSERT_GT(glyphLength, 24u);
  const uint32_t glyfLength = face.tables.at("glyf").second;
  struct Damage {
    const char* name;
    std::function<void(std::string&)> apply;
    bool glyphBytes;  // the damage is in the glyph's own program, which must not be sent
  };
  const Damage damages[] = {
      {"loca: the glyph's offset with its top bit flipped",
       [&](std::string& b) { b[face.LocaEntry(kGlyphOfA)] = char(uint8_t(b[face.LocaEntry(kGlyphOfA)]) ^ 0x80); },
       false},
      {"loca: the next glyph's offset beyond glyf",
       [&](std::string& b) {
         const size_t entry = face.LocaEntry(kGlyphOfA + 1);
         if (face.longLoca)
           Put(b, entry, 4, glyfLength + 100000);
         else
           Put(b, entry, 2, 0xFFFF);
       },
       false},
      {"loca: every byte 0xFF",
       [&](std::string& b) {
         b.replace(face.At("loca"), face.tables.at("loca").second, face.tables.at("loca").second, '\xff');
       },
       false},
      {"glyf: the glyph's first contour end 0xFFFE", [&](std::string& b) { Put(b, glyphAt + 10, 2, 0xFFFE); }, true},
      {"glyf: the glyph's contour count 0x7FFF", [&](std::string& b) { Put(b, glyphAt, 2, 0x7FFF); }, true},
      {"glyf: the glyph filled with 0xFF",
       [&](std::string& b) { b.replace(glyphAt, glyphLength, glyphLength, '\xff'); }, true},
      {"glyf: every byte 0xFF", [&](std::string& b) { b.replace(face.At("glyf"), glyfLength, glyfLength, '\xff'); },
       true},
      {"cmap: every subtable offset beyond the table",
       [&](std::string& b) {
         const uint32_t cmap = face.At("cmap");
         for (uint32_t i = 0; i < Get(b, cmap + 2, 2); ++i) Put(b, cmap + 8 + 8 * i, 4, 0xFFFFFFF0);
       },
       false},
      {"cmap: the subtable count 0xFFFF", [&](std::string& b) { Put(b, face.At("cmap") + 2, 2, 0xFFFF); }, false},
  };
  const struct {
    const char* name;
    const char* data;
    bool postscript;
  } models[] = {
      {"PCL 5e", TRV_DRIVER_DATA_FILE, false},
      {"PCL XL", TRV_DRIVER_DATA_FILE_PCLXL, false},
      {"PostScript", TRV_DRIVER_DATA_FILE_PS, true},
  };
  int index = 0;
  for (const Damage& damage : damages) {
    std::string bytes = face.bytes;
    damage.apply(bytes);
    const std::string font = dir_.File("damaged" + std::to_string(index++) + ".ttf");
    std::ofstream(font, std::ios::binary) << bytes;
    // What the damage made of the glyph's program: never to be found in a job.
    const std::string damagedProgram = bytes.substr(glyphAt, std::min<size_t>(glyphLength, 24));
    for (const auto& model : models) {
      SCOPED_TRACE(std::string(damage.name) + " / " + model.name);
      const Run run = Print(model.data, font);
      if (run.status != 0) {
        // Refused: never by a signal, and with the font named.
        EXPECT_GT(run.status, 0) << run.errors;
        EXPECT_NE(run.errors.find("cannot use the font \"" + font + "\""), std::string::npos) << run.errors;
        continue;
      }
      ASSERT_FALSE(run.job.empty());
      if (model.postscript) {
        const ghostscript::Result rendered = ghostscript::Run(run.job);
        EXPECT_TRUE(rendered.Ok()) << rendered.output;
      } else if (damage.glyphBytes) {
        EXPECT_EQ(run.job.find(damagedProgram), std::string::npos);
      }
    }
  }
}

}  // namespace
