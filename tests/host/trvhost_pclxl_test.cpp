// trvhost with the PCL XL variant of the model's driver data file: an empty page goes out as a
// PJL-framed PCL XL job that enters the PCL XL language; the sample job's figures, hatch and
// bitmaps reach the page; data passed through, a dash array of zeros and a black XOR fill go out
// in operators the protocol has.
#include "tests/support/pclxl_decoder.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Plays the script file with the PCL XL variant from the folder; answers the job, empty when
// trvhost failed.
std::string PlayFile(const TempDir& dir, const std::string& scriptPath, const std::string& folder) {
  const std::string out = dir.File("job.prn");
  const std::string command = "cd '" + folder + "' && '" + TRV_HOST_PROGRAM + "' --driver '" + TRV_REND_LIBRARY +
                              "' --data '" + TRV_DRIVER_DATA_FILE_PCLXL + "' --clock 1767323045000 '" + scriptPath +
                              "' '" + out + "' >/dev/null 2>'" + dir.File("stderr") + "'";
  const int raw = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << ReadFile(dir.File("stderr"));
  return ReadFile(out);
}

std::string Play(const TempDir& dir, const std::string& script) {
  const std::string scriptPath = dir.File("job.trv");
  std::ofstream(scriptPath, std::ios::binary) << script;
  return PlayFile(dir, scriptPath, dir.File(""));
}

TEST(TrvHostPclXl, EmptyPageIsAFramedPclXlJob) {
  TempDir dir("trvhostxl");
  const std::string job = Play(dir, "start-doc name=Empty\nstart-page\nsend-page\nend-doc\n");

  pclxl_test::Decoded decoded = pclxl_test::Decode(job);
  ASSERT_TRUE(decoded.ok()) << decoded.error;
  const std::string enter = "@PJL ENTER LANGUAGE=PCLXL\r\n";
  ASSERT_GE(decoded.pjlHeader.size(), enter.size());
  EXPECT_EQ(decoded.pjlHeader.substr(decoded.pjlHeader.size() - enter.size()), enter);
  EXPECT_EQ(decoded.header,
            ") QX-PCL XL;2;1;Comment Copyright Tallowmere Systems. All rights reserved. Version 4.2.1.8");
  // Session, data source, the page (BeginPage on Letter by its name, SetClipMode, EndPage),
  // then the data source and session closed.
  EXPECT_EQ(decoded.Tags(), (std::vector<uint8_t>{0x41, 0x48, 0x43, 0x7F, 0x44, 0x49, 0x42}));
  const pclxl_test::Record& begin = decoded.records[2];
  ASSERT_NE(begin.Find(37), nullptr);
  EXPECT_EQ(std::string(begin.Find(37)->values.begin(), begin.Find(37)->values.end()), "LETTER");
  EXPECT_EQ(decoded.pjlTrailer.rfind("\x1b%-12345X@PJL EOJ NAME=\"Empty\"\r\n", 0), 0u);
}

TEST(TrvHostPclXl, StrokesFillsAndClipsArePathsOfThePage) {
  TempDir dir("trvhostxlpaths");
  const std::string job = Play(dir,
                               "start-doc name=Paths\nstart-page\n"
                               "path points=\"300,300 4500,300\" pen=0 width=12\n"
                               "path points=\"2000,2000 2800,1200 3600,2000\" close fill=0x808080 pen=0 width=6\n"
                               "path points=\"300,2400 2300,2400 2300,4000 300,4000\" close fill=0xC0C0C0 "
                               "clip=\"300,2400,1300,3200 1300,3200,2300,4000\"\n"
                               "send-page\nend-doc\n");
  pclxl_test::Decoded decoded = pclxl_test::Decode(job);
  ASSERT_TRUE(decoded.ok()) << decoded.error;
  int paints = 0;
  int widths = 0;
  int clips = 0;
  bool colourSpaceFirst = false;
  bool painted = false;
  for (const pclxl_test::Record& record : decoded.records) {
    if (record.kind != pclxl_test::Record::kOperator) continue;
    if (record.tag == 0x6A && !painted) colourSpaceFirst = true;
    if (record.tag == 0x86) painted = true, ++paints;
    if (record.tag == 0x7A) ++widths;
    if (record.tag == 0x62 || record.tag == 0x68) ++clips;
  }
  // Each figure is painted; pens carry their widths; the clip reaches the printer; a colour
  // space is chosen before the first painting.
  EXPECT_GE(paints, 3);
  EXPECT_GE(widths, 2);
  EXPECT_GE(clips, 1);
  EXPECT_TRUE(colourSpaceFirst);
}

TEST(TrvHostPclXl, SampleJobPrintsItsHatchAndBitmaps) {
  TempDir dir("trvhostxlsample");
  // The sample names its bitmap from the root of the source tree.
  const std::string root = std::string(TRV_FIXTURES) + "/../..";
  const std::string job = PlayFile(dir, root + "/tools/trvhost/sample.trv", root);
  pclxl_test::Decoded decoded = pclxl_test::Decode(job);
  ASSERT_TRUE(decoded.ok()) << decoded.error;
  int newPaths = 0;
  int paints = 0;
  int hatches = 0;
  bool patternSelected = false;
  std::vector<std::pair<int, int>> images;
  for (const pclxl_test::Record& record : decoded.records) {
    if (record.kind != pclxl_test::Record::kOperator) continue;
    if (record.tag == 0x85) ++newPaths;
    if (record.tag == 0x86) ++paints;
    if (record.tag == 0xB3) {
      ++hatches;
      ASSERT_NE(record.Find(105), nullptr);
      EXPECT_EQ(record.Find(105)->values[0], 1);
    }
    // The brush that fills the hatched square selects pattern 1.
    if (record.tag == 0x63 && record.Find(8) && hatches == 1) patternSelected = record.Find(8)->values[0] == 1;
    if (record.tag == 0xB0) {
      ASSERT_NE(record.Find(103), nullptr);
      images.emplace_back(int(record.Find(103)->values[0]), int(record.Find(103)->values[1]));
    }
  }
  // Seven figures, each a path of its own painted once; each text run starts a path of its own
  // too, which it leaves unpainted.
  const std::vector<uint8_t> allTags = decoded.Tags();
  EXPECT_EQ(newPaths, 7 + std::count(allTags.begin(), allTags.end(), 0xA8));
  EXPECT_EQ(paints, 7);
  EXPECT_EQ(hatches, 1);
  EXPECT_TRUE(patternSelected);
  EXPECT_EQ(images, (std::vector<std::pair<int, int>>{{96, 64}, {1440, 960}}));
  // Each image is read in full and ended.
  const std::vector<uint8_t> tags = decoded.Tags();
  EXPECT_EQ(std::count(tags.begin(), tags.end(), 0xB2), 2);
  EXPECT_EQ(std::count(tags.begin(), tags.end(), 0xB5), 1);

  // The two lines of text: the TrueType line goes as a TrueType font ("%dTT") whose header comes
  // before its characters and whose characters come before the text that shows them; the
  // resident line selects the printer's Courier by its PCL XL name and prints in it.
  auto text = [](const pclxl_test::Attribute* attribute) {
    std::string characters;
    if (attribute) {
      for (double value : attribute->values) characters.push_back(char(int(value)));
    }
    return characters;
  };
  std::vector<std::pair<std::string, std::vector<double>>> runs;  // font selected, codes
  std::vector<std::string> headers;
  std::set<std::string> ended;                       // fonts whose header is complete
  std::map<std::string, std::set<double>> sent;      // codes of each downloaded font
  std::string selected;
  std::string charactersOf;
  int beginPages = 0;
  int endPages = 0;
  for (const pclxl_test::Record& record : decoded.records) {
    if (record.kind != pclxl_test::Record::kOperator) continue;
    if (record.tag == 0x43) ++beginPages;
    if (record.tag == 0x44) ++endPages;
    if (record.tag == 0x4F) headers.push_back(text(record.Find(168)));
    if (record.tag == 0x51) ended.insert(headers.back());
    if (record.tag == 0x52) {
      charactersOf = text(record.Find(168));
      EXPECT_TRUE(ended.count(charactersOf)) << "characters of " << charactersOf << " before its header";
    }
    if (record.tag == 0x53) sent[charactersOf].insert(record.Find(162)->values[0]);
    if (record.tag == 0x6F) selected = text(record.Find(168));
    if (record.tag == 0xA8) {
      runs.emplace_back(selected, record.Find(171)->values);
      if (sent.count(selected)) {
        for (double code : record.Find(171)->values) {
          EXPECT_TRUE(sent[selected].count(code)) << "code " << code << " of " << selected << " not sent before";
        }
      }
    }
  }
  EXPECT_EQ(beginPages, 1);
  EXPECT_EQ(endPages, 1);
  // The job ends with EndSession: no operator follows it.
  int lastOperator = 0;
  for (const pclxl_test::Record& record : decoded.records) {
    if (record.kind == pclxl_test::Record::kOperator) lastOperator = record.tag;
  }
  EXPECT_EQ(lastOperator, 0x42);
  ASSERT_EQ(runs.size(), 2u);
  ASSERT_EQ(headers.size(), 1u);
  EXPECT_EQ(headers[0], "0TT");
  EXPECT_EQ(runs[0].first, "0TT");
  EXPECT_EQ(runs[0].second.size(), std::string("TrueType text in DejaVu Sans, sent as a soft font").size());
  EXPECT_EQ(sent["0TT"].count(0xFFFF), 1u);  // glyph 0
  const std::string resident = "Resident text: the printer's Courier";
  EXPECT_EQ(runs[1], (std::pair<std::string, std::vector<double>>{"Courier         ",
                                                                   std::vector<double>(resident.begin(), resident.end())}));
}

// Each job decodes with the protocol's tags only (a 0xBA frame would fail the reading) and
// carries what its script asked for in the page.
TEST(TrvHostPclXl, JobsOnceRefusedByTheInterpreterUseTheProtocolsOperators) {
  TempDir dir("trvhostxltable");
  struct Case {
    const char* name;
    std::string drawing;
    std::function<void(const pclxl_test::Decoded&)> check;
  };
  auto inPage = [](const pclxl_test::Decoded& decoded, auto&& wanted) {
    bool inside = false;
    int found = 0;
    for (const pclxl_test::Record& record : decoded.records) {
      if (record.kind == pclxl_test::Record::kOperator && record.tag == 0x43) inside = true;
      if (record.kind == pclxl_test::Record::kOperator && record.tag == 0x44) inside = false;
      if (inside && wanted(record)) ++found;
    }
    return found;
  };
  const Case cases[] = {
      {"escape 0x4A51 passes PCL through", "escape code=0x4A51 data=\"\\x1b*p300x300Y\"\n",
       [&](const pclxl_test::Decoded& decoded) {
         EXPECT_EQ(inPage(decoded, [](const pclxl_test::Record& r) {
                     return r.kind == pclxl_test::Record::kPassThrough && r.tag == 0xBF && r.blocks == 1 &&
                            std::string(r.data.begin(), r.data.end()) == "\x1b*p300x300Y";
                   }),
                   1);
       }},
      {"a dash array of zeros is a solid line", "path points=\"300,400 4500,400\" pen=0 width=12 style=\"0,0\"\n",
       [&](const pclxl_test::Decoded& decoded) {
         EXPECT_EQ(inPage(decoded, [](const pclxl_test::Record& r) { return r.tag == 0x70 && r.Find(74); }), 0);
         EXPECT_GE(inPage(decoded, [](const pclxl_test::Record& r) {
                     return r.tag == 0x70 && r.Find(78) && r.Find(78)->values[0] == 0;
                   }),
                   1);
       }},
      {"a black XOR fill is raster operation 0x5A", "path points=\"300,1200 1500,1200 1500,2000\" close fill=0 mix=0x0707\n",
       [&](const pclxl_test::Decoded& decoded) {
         EXPECT_GE(inPage(decoded, [](const pclxl_test::Record& r) {
                     return r.tag == 0x7B && r.Find(44) && r.Find(44)->values[0] == 0x5A;
                   }),
                   1);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string job = Play(dir, "start-doc name=T\nstart-page\n" + c.drawing + "send-page\nend-doc\n");
    pclxl_test::Decoded decoded = pclxl_test::Decode(job);
    ASSERT_TRUE(decoded.ok()) << decoded.error;
    c.check(decoded);
  }
}

}  // namespace
