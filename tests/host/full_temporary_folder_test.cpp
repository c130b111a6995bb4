// A job that holds its pages (reverse order, booklet) in a temporary folder that fills up: trvhost
// names the folder and exits 2, as for a full spool, and OUT is left as it was.  The folder is a
// small tmpfs of a private mount namespace (unshare), so the disk really is full; where the
// system allows no such namespace the test is skipped.
#include "tests/host/chosen_job.h"
#include "tests/support/rgb_png.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

const std::string kEarlier = "the job of an earlier run, which must print as it was\n";

class FullTemporaryFolderTest : public ChosenJobTest {
 protected:
  void SetUp() override {
    if (std::system("unshare -rm true >/dev/null 2>&1") != 0) GTEST_SKIP() << "no private mount namespace here";
    // Noise: a picture no compression makes smaller, so the held pages pass the folder's size.
    std::mt19937 random(7);
    std::vector<uint8_t> rgb(300 * 300 * 3);
    for (uint8_t& byte : rgb) byte = static_cast<uint8_t>(random());
    picture_ = dir_.File("noise.png");
    ASSERT_TRUE(rgbpng::WriteRgbPng(picture_, 300, 300, rgb));
    folder_ = dir_.File("small temp");
    std::filesystem::create_directory(folder_);
  }

  // Plays a job of four picture pages with the settings, the temporary folder a tmpfs of 256 KB.
  ProgramRun Play(const std::vector<std::string>& choices, const char* data) {
    settingsData_ = data;
    const std::string devmode = ChosenDevMode(choices);
    std::string script = "start-doc name=Held\n";
    for (int page = 0; page < 4; ++page) {
      script += "start-page\nbitmap file=\"" + picture_ + "\" x=100 y=100 w=1200 h=1200\ntext \"Page " +
                std::to_string(page + 1) + "\" x=100 y=1500 size=60\nsend-page\n";
    }
    script += "end-doc\n";
    const std::string scriptPath = dir_.File("held.trv");
    std::ofstream(scriptPath, std::ios::binary) << script;
    const std::string out = dir_.File("job.prn");
    std::ofstream(out, std::ios::binary) << kEarlier;
    const std::string shell = dir_.File("run.sh");
    std::ofstream(shell, std::ios::binary)
        << "mount -t tmpfs -o size=256k trvtemp " << Quoted(folder_) << " || exit 99\n"
        << "TMPDIR=" << Quoted(folder_) << " XDG_CACHE_HOME=" << Quoted(dir_.File("cache")) << " exec "
        << Quoted(TRV_HOST_PROGRAM) << " --driver " << Quoted(TRV_REND_LIBRARY) << " --data " << Quoted(data)
        << " --clock " << kClock << " --devmode " << Quoted(devmode) << " " << Quoted(scriptPath) << " " << Quoted(out)
        << "\n";
    return Execute("unshare -rm sh " + Quoted(shell), out);
  }

  std::string picture_;
  std::string folder_;
};

TEST_F(FullTemporaryFolderTest, HeldPagesThatDoNotFitNameTheFolderAndExit2) {
  struct Case {
    const char* name;
    std::vector<std::string> choices;
    const char* data;
  } cases[] = {
      {"reverse order, PCL 5e", {"reverse-order=1"}, TRV_DRIVER_DATA_FILE},
      {"booklet, PostScript", {"booklet=1"}, TRV_DRIVER_DATA_FILE_PS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProgramRun run = Play(c.choices, c.data);
    ASSERT_NE(run.status, 99) << "the tmpfs could not be mounted: " << run.stderrText;
    EXPECT_EQ(run.status, 2) << run.stderrText;
    EXPECT_NE(run.stderrText.find("Win32 error 112 (ERROR_DISK_FULL): no space left in the temporary folder " +
                                  folder_ + ","),
              std::string::npos)
        << run.stderrText;
    EXPECT_EQ(run.output, kEarlier);
  }
}

}  // namespace
