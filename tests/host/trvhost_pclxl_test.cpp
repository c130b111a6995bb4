// trvhost with the PCL XL variant of the model's driver data file: an empty page goes out as a
// PJL-framed PCL XL job that enters the PCL XL language; the sample job's figures, hatch and
// bitmaps reach the page; data passed through, a dash array of zeros and a black XOR fill go out
// in operators the protocol has; with the colour variant, colour pictures and fills read back in
// their colours through every image compression the model offers.
#include "tests/support/colour_pictures.h"
#include "tests/support/pclxl_decoder.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace {

// Plays the script file with the PCL XL variant from the folder; answers the job, empty when
// trvhost failed.
// A data file and a DEVMODE other than the variant's own may be given.
std::string PlayFile(const TempDir& dir, const std::string& scriptPath, const std::string& folder,
                     const std::string& data = TRV_DRIVER_DATA_FILE_PCLXL, const std::string& devmode = "") {
  const std::string out = dir.File("job.prn");
  const std::string command = "cd '" + folder + "' && '" + TRV_HOST_PROGRAM + "' --driver '" + TRV_REND_LIBRARY +
                              "' --data '" + data + "' --clock 1767323045000 " +
                              (devmode.empty() ? std::string() : "--devmode '" + devmode + "' ") + "'" + scriptPath +
                              "' '" + out + "' >/dev/null 2>'" + dir.File("stderr") + "'";
  const int raw = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << FileBytes(dir.File("stderr"));
  return FileBytes(out);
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
  std::set<std::string> ended;                   // fonts whose header is complete
  std::map<std::string, std::set<double>> sent;  // codes of each downloaded font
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
  EXPECT_EQ(runs[1], (std::pair<std::string, std::vector<double>>{
                         "Courier         ", std::vector<double>(resident.begin(), resident.end())}));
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
         EXPECT_EQ(inPage(decoded,
                          [](const pclxl_test::Record& r) {
                            return r.kind == pclxl_test::Record::kPassThrough && r.tag == 0xBF && r.blocks == 1 &&
                                   std::string(r.data.begin(), r.data.end()) == "\x1b*p300x300Y";
                          }),
                   1);
       }},
      {"a dash array of zeros is a solid line", "path points=\"300,400 4500,400\" pen=0 width=12 style=\"0,0\"\n",
       [&](const pclxl_test::Decoded& decoded) {
         EXPECT_EQ(inPage(decoded, [](const pclxl_test::Record& r) { return r.tag == 0x70 && r.Find(74); }), 0);
         EXPECT_GE(inPage(decoded,
                          [](const pclxl_test::Record& r) {
                            return r.tag == 0x70 && r.Find(78) && r.Find(78)->values[0] == 0;
                          }),
                   1);
       }},
      {"a black XOR fill is raster operation 0x5A",
       "path points=\"300,1200 1500,1200 1500,2000\" close fill=0 mix=0x0707\n",
       [&](const pclxl_test::Decoded& decoded) {
         EXPECT_GE(inPage(decoded,
                          [](const pclxl_test::Record& r) {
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

// An image of the job as the printer reads it back: its header, its colour space and palette, the
// compression of each block, and its pixels as red, green and blue.
struct PrintedImage {
  int width = 0;
  int height = 0;
  int depth = 0;    // ColorDepth: 0 one bit, 2 eight bits a component or an index
  int mapping = 0;  // ColorMapping: 0 direct, 1 indexed
  int colourSpace = 0;
  std::vector<uint8_t> palette;
  std::vector<int> modes;     // CompressMode of each ReadImage
  std::vector<uint8_t> rows;  // decoded rows, rowBytes each
  size_t rowBytes = 0;        // unpadded
  std::string error;

  colour_pictures::Rgb At(int x, int y) const {
    const size_t at = size_t(y) * rowBytes;
    if (mapping == 1) {
      const size_t index = rows[at + size_t(x)];
      if (3 * index + 2 >= palette.size()) return {-1, -1, -1};
      return {palette[3 * index], palette[3 * index + 1], palette[3 * index + 2]};
    }
    return {rows[at + 3 * size_t(x)], rows[at + 3 * size_t(x) + 1], rows[at + 3 * size_t(x) + 2]};
  }
};

// Run-length rows (CompressMode 1): a control byte n of 0 to 127 copies the next n + 1 bytes, one
// of -127 to -1 repeats the next byte 1 - n times, -128 does nothing; each row decodes to its
// length padded to a multiple of 4.
bool UnpackRow(const std::vector<uint8_t>& data, size_t* at, size_t padded, std::vector<uint8_t>* row) {
  row->clear();
  while (row->size() < padded) {
    if (*at >= data.size()) return false;
    const int control = int8_t(data[(*at)++]);
    if (control == -128) continue;
    if (control >= 0) {
      if (*at + size_t(control) + 1 > data.size()) return false;
      row->insert(row->end(), data.begin() + long(*at), data.begin() + long(*at + size_t(control) + 1));
      *at += size_t(control) + 1;
    } else {
      if (*at >= data.size()) return false;
      row->insert(row->end(), size_t(1 - control), data[(*at)++]);
    }
  }
  return row->size() == padded;
}

// Delta rows (CompressMode 3): each row is its byte count (16 bits, low byte first) and commands
// against the row before (zeros before the first): a command byte holds the replaced bytes less
// one in its top three bits and the bytes to skip in its low five; 31 skips on by the bytes that
// follow, 255 meaning more to come; the replacement bytes follow the command.
bool DeltaRow(const std::vector<uint8_t>& data, size_t* at, std::vector<uint8_t>* seed) {
  if (*at + 2 > data.size()) return false;
  const size_t count = data[*at] | size_t(data[*at + 1]) << 8;
  *at += 2;
  const size_t end = *at + count;
  if (end > data.size()) return false;
  size_t column = 0;
  while (*at < end) {
    const uint8_t command = data[(*at)++];
    const size_t replaced = size_t(command >> 5) + 1;
    size_t skip = command & 31;
    if (skip == 31) {
      uint8_t more = 255;
      while (more == 255) {
        if (*at >= end) return false;
        more = data[(*at)++];
        skip += more;
      }
    }
    column += skip;
    if (*at + replaced > end || column + replaced > seed->size()) return false;
    std::copy(data.begin() + long(*at), data.begin() + long(*at + replaced), seed->begin() + long(column));
    *at += replaced;
    column += replaced;
  }
  return true;
}

// JPEG data (CompressMode 2), decoded whole; data the library refuses fails the image rather
// than ending the test program, as the library's own error handler would.
bool JpegRows(const std::vector<uint8_t>& data, PrintedImage* image) {
  struct Failure {
    jpeg_error_mgr manager;
    jmp_buf jump;
  };
  Failure failure;
  jpeg_decompress_struct info;
  info.err = jpeg_std_error(&failure.manager);
  failure.manager.error_exit = [](j_common_ptr common) { longjmp(reinterpret_cast<Failure*>(common->err)->jump, 1); };
  failure.manager.output_message = [](j_common_ptr) {};
  std::vector<uint8_t> row;
  if (setjmp(failure.jump)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, const_cast<unsigned char*>(data.data()), static_cast<unsigned long>(data.size()));
  bool ok = jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK;
  if (ok) {
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    ok = int(info.output_width) == image->width && int(info.output_height) == image->height &&
         info.output_components == 3;
    row.resize(size_t(info.output_width) * 3);
    while (ok && info.output_scanline < info.output_height) {
      JSAMPROW rows[1] = {row.data()};
      jpeg_read_scanlines(&info, rows, 1);
      image->rows.insert(image->rows.end(), row.begin(), row.end());
    }
    if (ok) jpeg_finish_decompress(&info);
  }
  jpeg_destroy_decompress(&info);
  return ok;
}

// The images of a decoded job, in order.
std::vector<PrintedImage> PrintedImages(const pclxl_test::Decoded& decoded) {
  std::vector<PrintedImage> images;
  int colourSpace = 0;
  std::vector<uint8_t> palette;
  std::vector<uint8_t> seed;
  auto number = [](const pclxl_test::Record& record, uint8_t id) {
    const pclxl_test::Attribute* attribute = record.Find(id);
    return attribute && !attribute->values.empty() ? int(attribute->values[0]) : -1;
  };
  for (const pclxl_test::Record& record : decoded.records) {
    if (record.kind != pclxl_test::Record::kOperator) continue;
    if (record.tag == 0x6A) {  // SetColorSpace
      colourSpace = number(record, 3);
      palette.clear();
      if (const pclxl_test::Attribute* entries = record.Find(6)) {
        for (double value : entries->values) palette.push_back(uint8_t(value));
      }
    }
    if (record.tag == 0xB0) {  // BeginImage
      PrintedImage image;
      image.width = number(record, 108);
      image.height = number(record, 107);
      image.depth = number(record, 98);
      image.mapping = number(record, 100);
      image.colourSpace = colourSpace;
      image.palette = palette;
      const size_t bits = image.depth == 0 ? 1 : image.depth == 1 ? 4 : image.mapping == 1 || colourSpace == 1 ? 8 : 24;
      image.rowBytes = (size_t(image.width) * bits + 7) / 8;
      seed.assign((image.rowBytes + 3) / 4 * 4, 0);
      images.push_back(image);
    }
    if (record.tag == 0xB1 && !images.empty()) {  // ReadImage
      PrintedImage& image = images.back();
      const int mode = number(record, 101);
      const int rows = number(record, 99);
      image.modes.push_back(mode);
      if (size_t(number(record, 109)) * image.rowBytes != image.rows.size()) image.error = "a block out of order";
      size_t at = 0;
      std::vector<uint8_t> row;
      const size_t padded = (image.rowBytes + 3) / 4 * 4;
      for (int n = 0; n < rows && image.error.empty(); ++n) {
        if (mode == 2) {
          if (!JpegRows(record.data, &image)) image.error = "JPEG data that does not decode";
          break;
        }
        if (mode == 0) {
          if (at + padded > record.data.size())
            image.error = "raw rows cut short";
          else
            row.assign(record.data.begin() + long(at), record.data.begin() + long(at + padded));
          at += padded;
        } else if (mode == 1) {
          if (!UnpackRow(record.data, &at, padded, &row)) image.error = "run-length rows cut short";
        } else if (mode == 3) {
          if (!DeltaRow(record.data, &at, &seed)) image.error = "delta rows cut short";
          row = seed;
        } else {
          image.error = "CompressMode " + std::to_string(mode) + " is not the protocol's";
        }
        if (image.error.empty()) image.rows.insert(image.rows.end(), row.begin(), row.begin() + long(image.rowBytes));
      }
      if (mode != 2 && at != record.data.size() && image.error.empty()) image.error = "data left over in a block";
    }
  }
  return images;
}

// The colour variant of the PCL XL model through each image compression it offers, read back
// with the protocol's compression methods: a colour photograph, a chart of coloured stripes (both
// 24-bit), the chart again as an 8-bit run-length picture (an indexed image whose palette holds
// its colours) and an orange fill.  The model's 512 sends the photograph as JPEG and the other
// pictures as delta rows; 4, 8 and 16 send delta rows (8 and 16 once chose a method the protocol
// lacks), 1 run-length and 0 raw rows.  Every picture decodes to its own pixels (the JPEG
// photograph within 24 of each component); asked for grey (296 = 1) the job sends grey only.
TEST(TrvHostPclXl, ColourPicturesDecodeThroughEveryCompression) {
  TempDir dir("trvhostxlcolour");
  ASSERT_TRUE(colour_pictures::WritePictures(dir.Path()));
  const std::string scriptPath = dir.File("job.trv");
  std::ofstream(scriptPath, std::ios::binary) << "start-doc name=C\nstart-page\n"
                                                 "bitmap file=\"photo.png\" x=300 y=300\n"
                                                 "bitmap file=\"chart.png\" x=300 y=1500\n"
                                                 "bitmap file=\"chart.png\" x=1800 y=1500 rle=8\n"
                                                 "path points=\"300,2500 1500,2500 1500,3300 300,3300\" close "
                                                 "fill=0xFF8000\n"
                                                 "send-page\nend-doc\n";
  struct Case {
    const char* name;
    std::string choice;      // a trvsettings key path, or none
    std::vector<int> modes;  // of the photograph, the chart and the indexed chart
    bool colour;
  };
  const Case cases[] = {
      {"JPEG photograph, delta rows (the model's 512)", "", {2, 3, 3}, true},
      {"delta rows (4)", "364/297=4", {3, 3, 3}, true},
      {"compression 8", "364/297=8", {3, 3, 3}, true},
      {"compression 16", "364/297=16", {3, 3, 3}, true},
      {"run-length (1)", "364/297=1", {1, 1, 1}, true},
      {"raw (0)", "364/297=0", {0, 0, 0}, true},
      {"grey", "364/296=1", {3, 3, 3}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string devmode;
    if (!c.choice.empty()) {
      devmode = dir.File("choice.dm");
      ASSERT_TRUE(Runs(std::string("'") + TRV_SETTINGS_PROGRAM + "' --data '" + TRV_DRIVER_DATA_FILE_PCLXL_COLOUR +
                           "' '" + devmode + "' " + c.choice,
                       dir.File("settings-errors")))
          << FileBytes(dir.File("settings-errors"));
    }
    const std::string job = PlayFile(dir, scriptPath, dir.Path(), TRV_DRIVER_DATA_FILE_PCLXL_COLOUR, devmode);
    pclxl_test::Decoded decoded = pclxl_test::Decode(job);
    ASSERT_TRUE(decoded.ok()) << decoded.error;
    const std::vector<PrintedImage> images = PrintedImages(decoded);
    ASSERT_EQ(images.size(), 3u);
    for (size_t i = 0; i < images.size(); ++i) {
      SCOPED_TRACE("image " + std::to_string(i));
      const PrintedImage& image = images[i];
      EXPECT_EQ(image.error, "");
      EXPECT_FALSE(image.modes.empty());
      EXPECT_EQ(image.modes, std::vector<int>(image.modes.size(), c.modes[i]));
      EXPECT_EQ(image.colourSpace, c.colour ? 2 : 1);  // RGB or grey
    }
    // The orange fill: an RGB colour, or a grey level.
    bool orange = false;
    bool rgbAny = false;
    for (const pclxl_test::Record& record : decoded.records) {
      if (record.kind != pclxl_test::Record::kOperator || record.tag != 0x63) continue;
      const pclxl_test::Attribute* rgb = record.Find(11);
      if (!rgb) continue;
      rgbAny = true;
      const std::vector<double>& v = rgb->values;
      const double scale = v.size() == 3 && v[0] <= 1.0 ? 255.0 : 1.0;
      orange = orange || (v.size() == 3 && std::lround(v[0] * scale) == 255 && std::lround(v[1] * scale) == 128 &&
                          std::lround(v[2] * scale) == 0);
    }
    EXPECT_EQ(orange, c.colour);
    EXPECT_EQ(rgbAny, c.colour);
    if (!c.colour || !images[0].error.empty() || !images[1].error.empty() || !images[2].error.empty()) continue;
    using colour_pictures::kChartHeight;
    using colour_pictures::kChartWidth;
    using colour_pictures::kPhotoHeight;
    using colour_pictures::kPhotoWidth;
    ASSERT_EQ(images[0].width, kPhotoWidth);
    ASSERT_EQ(images[0].height, kPhotoHeight);
    ASSERT_EQ(images[0].rows.size(), images[0].rowBytes * kPhotoHeight);
    const int tolerance = c.modes[0] == 2 ? 24 : 0;
    int off = 0;
    for (int y = 0; y < kPhotoHeight; ++y) {
      for (int x = 0; x < kPhotoWidth; ++x) {
        const colour_pictures::Rgb got = images[0].At(x, y);
        const colour_pictures::Rgb want = colour_pictures::Photo(x, y);
        for (int k = 0; k < 3; ++k) off += std::abs(got[size_t(k)] - want[size_t(k)]) > tolerance ? 1 : 0;
      }
    }
    EXPECT_EQ(off, 0);
    EXPECT_EQ(images[2].mapping, 1);
    EXPECT_EQ(images[2].palette.size(), 768u);
    for (size_t i : {size_t(1), size_t(2)}) {
      ASSERT_EQ(images[i].width, kChartWidth);
      ASSERT_EQ(images[i].height, kChartHeight);
      ASSERT_EQ(images[i].rows.size(), images[i].rowBytes * kChartHeight);
      int wrong = 0;
      for (int y = 0; y < kChartHeight; ++y) {
        for (int x = 0; x < kChartWidth; ++x) wrong += images[i].At(x, y) == colour_pictures::Chart(x, y) ? 0 : 1;
      }
      EXPECT_EQ(wrong, 0) << "chart " << i;
    }
  }
}

}  // namespace
