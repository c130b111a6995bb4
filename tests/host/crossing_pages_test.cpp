// Seeded random pages crossing the driver's features (crossing_pages.h), printed on every model
// in render modes 1 and 2 and held cell by cell against render mode 3, the driver's own drawing
// of every pixel: a fault where two features meet shows as a cell that prints otherwise as
// vectors or with its graphics as raster than as a raster page.
//
// The fixed seeds make a dozen pages (six two-page jobs, one for each kind of page settings),
// each holding every kind of cell; TRV_CROSSING_SEEDS=FIRST:COUNT runs other seeds instead
// (scripts/crossings), and TRV_CROSSING_KEEP=DIR keeps each case's script, jobs and a picture
// of each finding there.
#include "tests/host/crossing_pages.h"
#include "tests/host/chosen_job.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

struct Model {
  const char* name;
  const char* data;
  crossing::Language language;
};

const Model kModels[] = {
    {"pcl", TRV_DRIVER_DATA_FILE, crossing::Language::kPcl5e},
    {"pclxl", TRV_DRIVER_DATA_FILE_PCLXL, crossing::Language::kPclXl},
    {"pclxl-colour", TRV_DRIVER_DATA_FILE_PCLXL_COLOUR, crossing::Language::kPclXl},
    {"ps", TRV_DRIVER_DATA_FILE_PS, crossing::Language::kPostScript},
    {"ps-colour", TRV_DRIVER_DATA_FILE_PS_COLOUR, crossing::Language::kPostScript},
};

// Cells of the fixed seeds that measure the tests' readers rather than the driver: they are
// drawn as nothing, each with the reason.
struct Known {
  unsigned seed;
  crossing::Place place;
  const char* fault;
};
// None at present: the lone 1-pixel pens that measure the GL/2 reader are marked as thin cells.
const std::vector<Known> kKnown;

std::vector<crossing::Place> LeftOut(unsigned seed) {
  std::vector<crossing::Place> places;
  for (const Known& known : kKnown) {
    if (known.seed == seed) places.push_back(known.place);
  }
  return places;
}

// The seeds to run: the fixed set, or TRV_CROSSING_SEEDS=FIRST:COUNT.
std::vector<unsigned> Seeds() {
  const char* asked = std::getenv("TRV_CROSSING_SEEDS");
  if (asked && *asked) {
    const std::string text = asked;
    const size_t colon = text.find(':');
    const unsigned first = unsigned(std::strtoul(text.c_str(), nullptr, 10));
    const unsigned count =
        colon == std::string::npos ? 1 : unsigned(std::strtoul(text.c_str() + colon + 1, nullptr, 10));
    std::vector<unsigned> seeds;
    for (unsigned i = 0; i < std::max(count, 1u); ++i) seeds.push_back(first + i);
    return seeds;
  }
  return {0, 1, 2, 3, 4, 5};
}

// The models a seed prints on: every one when TRV_CROSSING_MODELS=all; else PCL 5e, and PCL XL
// and PostScript each in one of their two models, mono and colour by turns, so that the fixed
// set stays within the suite's time.
bool Prints(unsigned seed, const Model& model) {
  const char* all = std::getenv("TRV_CROSSING_MODELS");
  if (all && std::string(all) == "all") return true;
  const std::string name = model.name;
  if (name == "pcl") return true;
  const bool colour = name.find("colour") != std::string::npos;
  return colour == (name.rfind("ps", 0) == 0 ? seed % 2 == 0 : seed % 2 == 1);
}

// What trvhost --verbose says of the page: its size and the printable area's corner, in pixels.
struct PageGeometry {
  int width = 0, height = 0, left = 0, top = 0;
};

PageGeometry GeometryOf(const std::string& verbose) {
  PageGeometry g;
  const size_t page = verbose.find("page: ");
  if (page != std::string::npos) std::sscanf(verbose.c_str() + page, "page: %d x %d", &g.width, &g.height);
  const size_t from = verbose.find("pixels from (");
  if (from != std::string::npos) std::sscanf(verbose.c_str() + from, "pixels from (%d, %d)", &g.left, &g.top);
  return g;
}

class CrossingPagesTest : public ChosenJobTest, public ::testing::WithParamInterface<unsigned> {
 protected:
  // The case's job on a model in a render mode; its page's geometry in `geometry`.
  std::string Job(const crossing::Case& c, const Model& model, int mode, PageGeometry* geometry) {
    settingsData_ = model.data;
    std::vector<std::string> choices = c.settings;
    choices.push_back("render-mode=" + std::to_string(mode));
    hostOptions_ = " --verbose";
    const ProgramRun run = Print(ChosenDevMode(choices), c.script, model.data);
    EXPECT_EQ(run.status, 0) << model.name << " mode " << mode << ": " << run.stderrText;
    *geometry = GeometryOf(run.stdoutText);
    if (!keep_.empty()) {
      std::ofstream(keep_ + "/" + model.name + "-mode" + std::to_string(mode) + ".job", std::ios::binary) << run.output;
    }
    return run.output;
  }

  std::string keep_;
};

// There are more kinds of cell than a case's two pages hold: a case draws the kinds it takes once
// each and leaves the rest to other seeds, and the fixed seeds together hold every kind.
TEST(CrossingKindsTest, TheFixedSeedsHoldEveryKind) {
  std::set<std::string> held;
  for (const unsigned seed : {0u, 1u, 2u, 3u, 4u, 5u}) {
    const crossing::Case c = crossing::MakeCase(seed);
    for (const auto& page : c.pages) {
      for (const crossing::Cell& cell : page) held.insert(cell.kind.substr(0, cell.kind.find(' ')));
    }
  }
  for (const std::string& kind : crossing::Kinds()) EXPECT_EQ(held.count(kind), 1u) << kind;
}

// Some pages of the fixed seeds, the first of a job among them, start with a picture over a black
// picture: a job's first drawings may be pictures.
TEST(CrossingKindsTest, TheFixedSeedsStartJobsWithAPictureOverAPicture) {
  int pages = 0, jobs = 0;
  for (const unsigned seed : {0u, 1u, 2u, 3u, 4u, 5u}) {
    const crossing::Case c = crossing::MakeCase(seed);
    const std::string start = "start-page\n";
    size_t at = 0;
    for (size_t p = 0; p < c.pages.size(); ++p) {
      at = c.script.find(start, at) + start.size();
      if (std::none_of(c.pages[p].begin(), c.pages[p].end(), [](const crossing::Cell& cell) { return cell.first; }))
        continue;
      EXPECT_EQ(c.script.compare(at, 18, "bitmap file=\"black"), 0)
          << "seed " << seed << ": " << c.script.substr(at, 80);
      ++pages;
      if (p == 0) ++jobs;
    }
  }
  EXPECT_GT(pages, 0);
  EXPECT_GT(jobs, 0);
}

TEST_P(CrossingPagesTest, ModesOneAndTwoPrintAsThePageAsRaster) {
  const crossing::Case c = crossing::MakeCase(GetParam(), LeftOut(GetParam()));
  for (const crossing::Picture& picture : c.pictures) {
    ASSERT_TRUE(rgbpng::WriteRgbPng(dir_.File(picture.name), picture.width, picture.height, picture.rgb));
  }
  if (const char* keep = std::getenv("TRV_CROSSING_KEEP")) {
    keep_ = std::string(keep) + "/case-" + std::to_string(c.seed);
    std::filesystem::create_directories(keep_);
    std::ofstream(keep_ + "/case.trv") << c.script;
    std::ofstream(keep_ + "/settings.txt") << [&c] {
      std::string all;
      for (const std::string& s : c.settings) all += s + " ";
      return all + "\n";
    }();
    std::ofstream cells(keep_ + "/cells.txt");
    for (size_t p = 0; p < c.pages.size(); ++p) {
      for (size_t n = 0; n < c.pages[p].size(); ++n) {
        const crossing::Cell& cell = c.pages[p][n];
        cells << "page " << p << " cell " << n << " at " << cell.left << "," << cell.top << " " << cell.kind << ": "
              << cell.what << "\n";
      }
    }
    for (const crossing::Picture& picture : c.pictures)
      rgbpng::WriteRgbPng(keep_ + "/" + picture.name, picture.width, picture.height, picture.rgb);
  }
  std::string settings;
  for (const std::string& s : c.settings) settings += " " + s;
  std::vector<std::string> findings;
  for (const Model& model : kModels) {
    if (!Prints(c.seed, model)) continue;
    SCOPED_TRACE(std::string(model.name) + ", seed " + std::to_string(c.seed) + ":" + settings);
    PageGeometry geometry;
    std::string error;
    const std::string rasterJob = Job(c, model, 3, &geometry);
    const int side = std::max(geometry.width, geometry.height);
    const std::vector<crossing::Sheet> reference =
        crossing::Read(model.language, rasterJob, c.resolution, side, &error, c.judged);
    ASSERT_TRUE(error.empty()) << "page as raster: " << error;
    ASSERT_GE(reference.size(), 1u);
    const double k = double(c.judged) / c.resolution;
    for (const int mode : {1, 2}) {
      PageGeometry g;
      const std::vector<crossing::Sheet> sheets =
          crossing::Read(model.language, Job(c, model, mode, &g), c.resolution, side, &error, c.judged);
      ASSERT_TRUE(error.empty()) << "mode " << mode << ": " << error;
      const std::string where = std::string(model.name) + " mode " + std::to_string(mode);
      if (sheets.size() != reference.size()) {
        findings.push_back(where + ": " + std::to_string(sheets.size()) + " sheets where page as raster prints " +
                           std::to_string(reference.size()));
        continue;
      }
      for (size_t i = 0; i < sheets.size(); ++i) {
        const crossing::Sheet& got = sheets[i];
        const crossing::Sheet& want = reference[i];
        if (got.width != want.width || got.height != want.height) {
          findings.push_back(where + " sheet " + std::to_string(i + 1) + ": " + std::to_string(got.width) + "x" +
                             std::to_string(got.height) + " where page as raster has " + std::to_string(want.width) +
                             "x" + std::to_string(want.height));
          continue;
        }
        const std::vector<uint8_t> unlike = crossing::Unlike(want, got);
        auto report = [&](const crossing::Region& r, const std::string& what, long unlike, long ink) {
          findings.push_back(where + " sheet " + std::to_string(i + 1) + " " + what + ": " + std::to_string(unlike) +
                             " pixels unlike the page as raster (ink " + std::to_string(ink) + ")");
          if (keep_.empty()) return;
          crossing::SavePair(keep_ + "/" + model.name + "-mode" + std::to_string(mode) + "-sheet" +
                                 std::to_string(i + 1) + "-" + std::to_string(r.left) + "-" + std::to_string(r.top) +
                                 ".pgm",
                             got, want, r);
        };
        if (c.tiled) {
          // The layout moves the page: tiles of the sheet, two-thirds of an inch square.
          const int tile = c.judged * 2 / 3;
          for (int top = 0; top < want.height; top += tile) {
            for (int left = 0; left < want.width; left += tile) {
              const crossing::Region r{left, top, left + tile, top + tile};
              const long n = crossing::CountUnlike(want, unlike, r), ink = crossing::Ink(want, r);
              if (crossing::Differs(n, ink))
                report(r, "tile at " + std::to_string(left) + "," + std::to_string(top), n, ink);
            }
          }
          continue;
        }
        // Upright and unscaled: sheet i holds page i (copies repeat the pages).
        const int page = int(i % c.pages.size());
        for (size_t n = 0; n < c.pages[size_t(page)].size(); ++n) {
          const crossing::Cell& cell = c.pages[size_t(page)][n];
          if (cell.mixed && model.language == crossing::Language::kPostScript) continue;
          if (cell.hatched && model.language == crossing::Language::kPcl5e) continue;
          if (cell.resident && model.language == crossing::Language::kPcl5e) continue;
          if (cell.thin && model.language == crossing::Language::kPcl5e) continue;
          if (cell.kind.find("left out") != std::string::npos) continue;
          // The characters a clip cuts go to PCL 5e as GL/2 labels, which the tests' reader
          // does not draw.
          if ((cell.kind == "clipped-text" || cell.clippedText) && model.language == crossing::Language::kPcl5e)
            continue;
          const crossing::Region r{int((cell.left + geometry.left) * k), int((cell.top + geometry.top) * k),
                                   int((cell.right + geometry.left) * k), int((cell.bottom + geometry.top) * k)};
          const long count = crossing::CountUnlike(want, unlike, r), ink = crossing::Ink(want, r);
          const std::string what =
              "page " + std::to_string(page + 1) + " cell " + std::to_string(n + 1) + " (" + cell.what + ")";
          if (cell.resident) {
            // Printed in the printer's own font: ink where the raster page has ink, no more.
            if ((crossing::Ink(got, r) == 0) != (ink == 0)) report(r, what + " ink", crossing::Ink(got, r), ink);
            continue;
          }
          if (crossing::Differs(count, ink)) report(r, what, count, ink);
        }
      }
    }
  }
  std::string all;
  for (const std::string& finding : findings) all += "\n  " + finding;
  EXPECT_TRUE(findings.empty()) << "seed " << c.seed << ":" << settings << all;
}

INSTANTIATE_TEST_SUITE_P(Seeds, CrossingPagesTest, ::testing::ValuesIn(Seeds()));

}  // namespace
