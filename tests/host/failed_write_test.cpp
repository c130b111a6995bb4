// A job whose output fails part way: the one write that would take the spool file (which holds
// OUT's bytes until the job is whole) past N bytes fails, as on a full disk, and the writes after
// it go through, as on a disk that was cleared again, so that a failure passed over would end in
// a job that looks whole.  For N spread over a mixed job in the three languages (bands of a
// scaled page, pictures, downloaded and resident text, pens, dashes, brushes, hatches, clips and
// a raster operation), the driver call that met the failed write, or the document's end, must
// answer failure, never success; trvhost then exits 2, names OUT and leaves it as it was.
#include "tests/host/chosen_job.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

const std::string kEarlier = "the job of an earlier run, which must print as it was\n";

// A page of everything the generators send: pens (solid, wide, dashed), brushes (solid, grey,
// hatched), a clip of two rectangles, a raster operation, pictures at their size, stretched and
// clipped, downloaded, resident and clipped text.  PICTURE stands for the picture's path.
constexpr const char* kPage = R"(start-page
path points="100,100 2200,100" pen=0 width=4
path points="100,200 700,500 1300,200" pen=0 width=3 style="30,15"
path points="100,600 700,600 700,1000 100,1000" close fill=0
path points="900,1000 1300,600 1700,1000" close fill=0x808080 pen=0 width=6
path points="1900,600 2200,600 2200,1000 1900,1000" close fill=0 hatch=4
path points="100,1200 1100,1200 1100,2000 100,2000" close fill=0xC0C0C0 clip="100,1200,600,1600 600,1600,1100,2000"
path points="1300,1200 2000,1200 2000,1600 1300,1600" close fill=0x404040 mix=0x0707
bitmap file="PICTURE" x=1300 y=1700
bitmap file="PICTURE" x=1500 y=1700 w=600 h=400
bitmap file="PICTURE" x=100 y=2200 w=900 h=500 clip="100,2200,500,2500"
text "Text sent in a downloaded font" x=100 y=2900 size=50
text "The printer's Courier" x=100 y=3000 size=50 font="/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"
text "Clipped text" x=1300 y=2900 size=80 clip="1300,2820,1600,2920"
send-page
)";

std::string Job() {
  std::string page = kPage;
  const std::string picture = std::string(TRV_FIXTURES) + "/host/checker64.png";
  for (size_t at; (at = page.find("PICTURE")) != std::string::npos;) page.replace(at, 7, picture);
  return "start-doc name=Mixed\n" + page + page + page + "end-doc\n";
}

class FailedWriteTest : public ChosenJobTest {
 protected:
  void SetUp() override {
#ifndef TRV_TEST_HOOKS
    GTEST_SKIP() << "the libraries were built without the tests' hooks (TRV_TEST_HOOKS=OFF), so no spool "
                    "write can be failed on purpose";
#endif
    // The font families trvhost keeps go to a cache of the test's own.
    cache_ = dir_.File("cache");
    std::filesystem::create_directory(cache_);
    script_ = dir_.File("mixed.trv");
    std::ofstream(script_, std::ios::binary) << Job();
    out_ = dir_.File("job.prn");
  }

  // Plays the job with the spool write that passes `limit` bytes failing (none when negative).
  ProgramRun Play(const std::string& data, const std::string& devmode, long limit) {
    std::ofstream(out_, std::ios::binary) << kEarlier;
    std::string command = "XDG_CACHE_HOME=" + Quoted(cache_) + " ";
    if (limit >= 0) command += "TRV_SPOOL_FAIL_AT=" + std::to_string(limit) + " ";
    command += Quoted(TRV_HOST_PROGRAM) + " --driver " + Quoted(TRV_REND_LIBRARY) + " --data " + Quoted(data) +
               " --clock " + kClock + " --devmode " + Quoted(devmode) + " " + Quoted(script_) + " " + Quoted(out_);
    return Execute(command, out_);
  }

  void ExpectEveryFailedWriteFails(const char* data, const std::vector<std::string>& choices) {
    settingsData_ = data;
    const std::string devmode = ChosenDevMode(choices);
    const ProgramRun whole = Play(data, devmode, -1);
    ASSERT_EQ(whole.status, 0) << whole.stderrText;
    const long size = static_cast<long>(whole.output.size());
    ASSERT_GT(size, 1000);
    // Points spread over the job (the header, the pages' settings, bands, pictures, fonts, the
    // trailer), each run in a different place of it, and the last byte.
    std::vector<long> limits;
    constexpr int kPoints = 4;
    for (int k = 0; k < kPoints; ++k) limits.push_back(size * (2 * k + 1) / (2 * kPoints) + k * 7);
    limits.push_back(size - 1);
    for (long limit : limits) {
      SCOPED_TRACE("the write past " + std::to_string(limit) + " of " + std::to_string(size) + " bytes fails");
      const ProgramRun run = Play(data, devmode, limit);
      EXPECT_EQ(run.status, 2) << run.stderrText;
      // A call of the driver answered the failed write itself (a cancel), not a job that had
      // failed in an earlier call that passed for a success.
      EXPECT_NE(run.stderrText.find(" failed with Win32 error 1223 (ERROR_CANCELLED)"), std::string::npos)
          << run.stderrText;
      EXPECT_NE(run.stderrText.find(out_), std::string::npos) << run.stderrText;
      EXPECT_EQ(run.output, kEarlier);
    }
  }

  std::string cache_;
  std::string script_;
  std::string out_;
};

// Two pages a sheet with "Send Graphics as Raster": bands of a scaled page; and the same job as
// vectors at 600 dpi, where every pen, brush, clip and transform goes through the handlers.
const std::vector<std::string> kBands = {"resolution=300", "pages-per-sheet=2", "render-mode=2"};
const std::vector<std::string> kVectors = {"resolution=600", "render-mode=0"};

TEST_F(FailedWriteTest, PclXlNeverAnswersSuccessForALostWrite) {
  ExpectEveryFailedWriteFails(TRV_DRIVER_DATA_FILE_PCLXL, kBands);
  ExpectEveryFailedWriteFails(TRV_DRIVER_DATA_FILE_PCLXL, kVectors);
}

TEST_F(FailedWriteTest, PostScriptNeverAnswersSuccessForALostWrite) {
  ExpectEveryFailedWriteFails(TRV_DRIVER_DATA_FILE_PS, kBands);
  ExpectEveryFailedWriteFails(TRV_DRIVER_DATA_FILE_PS, kVectors);
}

TEST_F(FailedWriteTest, Pcl5eNeverAnswersSuccessForALostWrite) {
  ExpectEveryFailedWriteFails(TRV_DRIVER_DATA_FILE, kBands);
  ExpectEveryFailedWriteFails(TRV_DRIVER_DATA_FILE, kVectors);
}

}  // namespace
