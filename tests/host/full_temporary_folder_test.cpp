// A job that holds its pages (reverse order, booklet, driver copies) in a temporary folder that
// fills up: trvhost names the folder and exits 2, as for a full spool, OUT is left as it was,
// nothing is left in the folder, and no signal ends the run.  The folder is a small tmpfs of a
// private mount namespace (unshare), so the disk really is full; a file-size limit (ulimit -f,
// with SIGXFSZ ignored) stops a file the same way and is named as such.  Where the system
// allows no such namespace the test is skipped.
#include "tests/host/chosen_job.h"
#include "tests/support/rgb_png.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

const std::string kEarlier = "the job of an earlier run, which must print as it was\n";

class FullTemporaryFolderTest : public ChosenJobTest {
 protected:
  void SetUp() override {
    if (std::system("unshare -rm true >/dev/null 2>&1") != 0) GTEST_SKIP() << "no private mount namespace here";
    // Noise: pictures no compression makes smaller, so the held pages pass the folder's size.
    // One a page: a picture drawn on every page is held once.
    std::mt19937 random(7);
    std::vector<uint8_t> rgb(300 * 300 * 3);
    for (int page = 0; page < 4; ++page) {
      for (uint8_t& byte : rgb) byte = static_cast<uint8_t>(random());
      pictures_.push_back(dir_.File("noise" + std::to_string(page) + ".png"));
      ASSERT_TRUE(rgbpng::WriteRgbPng(pictures_.back(), 300, 300, rgb));
    }
    folder_ = dir_.File("small temp");
    std::filesystem::create_directory(folder_);
  }

  // Plays a job of four pages of text in three faces and a picture each with the settings, the
  // temporary folder a tmpfs of `kilobytes`, under a file-size limit of `limitBlocks` (the
  // shell's blocks) when not 0.  What the folder holds after the run is in *left.
  ProgramRun Play(const std::vector<std::string>& choices, const char* data, int kilobytes, int limitBlocks,
                  std::string* left) {
    settingsData_ = data;
    const std::string devmode = ChosenDevMode(choices);
    std::string script = "start-doc name=Held\n";
    for (int page = 0; page < 4; ++page) {
      script += "start-page\n";
      int y = 1500;
      for (const char* face : {"DejaVu Sans", "DejaVu Serif", "DejaVu Sans Mono"}) {
        script += "text \"Page " + std::to_string(page + 1) + " in " + face + "\" x=100 y=" + std::to_string(y) +
                  " size=60 font=\"" + face + "\"\n";
        y += 100;
      }
      script += "bitmap file=\"" + pictures_[page] + "\" x=100 y=100 w=1200 h=1200\nsend-page\n";
    }
    script += "end-doc\n";
    const std::string scriptPath = dir_.File("held.trv");
    std::ofstream(scriptPath, std::ios::binary) << script;
    const std::string out = dir_.File("job.prn");
    std::ofstream(out, std::ios::binary) << kEarlier;
    const std::string leftFile = dir_.File("left.txt");
    const std::string shell = dir_.File("run.sh");
    std::ofstream(shell, std::ios::binary)
        << "mount -t tmpfs -o size=" << kilobytes << "k trvtemp " << Quoted(folder_) << " || exit 99\n"
        << (limitBlocks ? "ulimit -f " + std::to_string(limitBlocks) + "\n" : std::string())
        << "TMPDIR=" << Quoted(folder_) << " XDG_CACHE_HOME=" << Quoted(dir_.File("cache")) << " "
        << Quoted(TRV_HOST_PROGRAM) << " --driver " << Quoted(TRV_REND_LIBRARY) << " --data " << Quoted(data)
        << " --clock " << kClock << " --devmode " << Quoted(devmode) << " " << Quoted(scriptPath) << " " << Quoted(out)
        << "\nstatus=$?\nls -A " << Quoted(folder_) << " > " << Quoted(leftFile) << "\nexit $status\n";
    const ProgramRun run = Execute("unshare -rm sh " + Quoted(shell), out);
    std::ifstream listing(leftFile);
    left->assign(std::istreambuf_iterator<char>(listing), std::istreambuf_iterator<char>());
    return run;
  }

  std::vector<std::string> pictures_;
  std::string folder_;
};

// Where the disk fills (before the first page's fonts and picture are held, among the later
// pages, at a file-size limit) meets each language and each holding filter once.
TEST_F(FullTemporaryFolderTest, HeldPagesThatDoNotFitNameTheFolderAndExit2) {
  const std::vector<std::string> reverse = {"reverse-order=1"};
  const std::vector<std::string> booklet = {"duplex=long", "booklet=1"};
  const std::vector<std::string> copies = {"copies=2", "collate=off", "paper-type=Transparency"};
  struct Case {
    const char* name;
    std::vector<std::string> choices;
    const char* data;
    int kilobytes;
    int limitBlocks;
  } cases[] = {
      {"reverse order, PCL 5e, a tiny folder", reverse, TRV_DRIVER_DATA_FILE, 64, 0},
      {"booklet, PCL XL, a tiny folder", booklet, TRV_DRIVER_DATA_FILE_PCLXL, 64, 0},
      {"copies, PostScript, a tiny folder", copies, TRV_DRIVER_DATA_FILE_PS, 64, 0},
      {"booklet, PCL 5e, full after a page", booklet, TRV_DRIVER_DATA_FILE, 512, 0},
      {"copies, PCL XL, full after a page", copies, TRV_DRIVER_DATA_FILE_PCLXL, 512, 0},
      {"reverse order, PostScript, full after a page", reverse, TRV_DRIVER_DATA_FILE_PS, 512, 0},
      {"copies, PCL 5e, file-size limit", copies, TRV_DRIVER_DATA_FILE, 65536, 256},
      {"reverse order, PCL XL, file-size limit", reverse, TRV_DRIVER_DATA_FILE_PCLXL, 65536, 256},
      {"booklet, PostScript, file-size limit", booklet, TRV_DRIVER_DATA_FILE_PS, 65536, 256},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string left;
    const ProgramRun run = Play(c.choices, c.data, c.kilobytes, c.limitBlocks, &left);
    ASSERT_NE(run.status, 99) << "the tmpfs could not be mounted: " << run.stderrText;
    EXPECT_EQ(run.status, 2) << run.stderrText;
    const std::string said = c.limitBlocks ? "file too large in the temporary folder " + folder_ + ": "
                                           : "no space left in the temporary folder " + folder_ + ",";
    EXPECT_NE(run.stderrText.find("Win32 error 112 (ERROR_DISK_FULL): " + said), std::string::npos) << run.stderrText;
    // One line says it.
    EXPECT_EQ(std::count(run.stderrText.begin(), run.stderrText.end(), '\n'), 1) << run.stderrText;
    EXPECT_EQ(run.output, kEarlier);
    EXPECT_EQ(left, "");
  }
}

}  // namespace
