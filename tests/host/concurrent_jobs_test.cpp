// Jobs played side by side in one process, as a spooler prints several documents at once on one
// driver: trvhost --threads 8 plays a job on eight threads, each with its own PDEV, surface and
// spooler handle, and every OUT.k must be the job a lone run prints with the same clock, byte for
// byte.  The jobs share what the driver shares between devices: the sample (soft font, resident
// font, bitmaps, clip), a page of text in three TrueType fonts (three soft fonts numbered by
// each job alone), a reverse-order job (pages spooled to files and read back) and the sample on
// the PCL XL and PostScript models; and sixty-four jobs at once on each of the three models.  Also what a user meets: a
// job failing on every thread names each thread and leaves every OUT.k as it was; an OUT.k that cannot be put in place
// fails that job only; a bad count is refused.
#include "tests/host/chosen_job.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int kThreads = 8;
const std::string kFonts = "/usr/share/fonts/truetype/dejavu/";

// A page of text in three TrueType faces, each sent as a soft font of its own, and a second page
// that adds characters to each.
std::string ThreeFontJob() {
  std::string script = "start-doc name=\"Three fonts\"\n";
  const char* faces[] = {"DejaVuSans.ttf", "DejaVuSerif.ttf", "DejaVuSans-Bold.ttf"};
  for (int page = 1; page <= 2; ++page) {
    script += "start-page\n";
    for (int line = 0; line < 9; ++line) {
      script += "text \"Page " + std::to_string(page) + " line " + std::to_string(line) +
                (page == 1 ? ": sphinx of black quartz" : ": judge my vow, QUIZ 0123456789") +
                "\" x=300 y=" + std::to_string(400 + 300 * line) + " size=" + std::to_string(60 + 10 * (line % 3)) +
                " font=\"" + kFonts + faces[line % 3] + "\"\n";
    }
    script += "send-page\n";
  }
  return script + "end-doc\n";
}

// Five pages, each with its own words in two TrueType faces and a marker square, for the
// reverse-order filter to spool and play back last first.
std::string FivePageJob() {
  std::string script = "start-doc name=Reversed\n";
  for (int n = 1; n <= 5; ++n) {
    const std::string x = std::to_string(300 + 700 * (n - 1));
    script += "start-page\n";
    script += "path points=\"" + x + ",300 " + std::to_string(300 + 700 * (n - 1) + 500) + ",300 " +
              std::to_string(300 + 700 * (n - 1) + 500) + ",800 " + x + ",800\" close fill=0\n";
    script += "text \"Page " + std::to_string(n) + " in Sans\" x=300 y=1300 size=100\n";
    script += "text \"page " + std::to_string(n) + " in serif\" x=300 y=1600 size=60 font=\"" + kFonts +
              "DejaVuSerif.ttf\"\n";
    script += "send-page\n";
  }
  return script + "end-doc\n";
}

class ConcurrentJobs : public ChosenJobTest {
 protected:
  // Plays the script once alone and once on eight threads; every thread's output must be the
  // lone run's.
  void ExpectSameOnEveryThread(const std::string& script, const std::string& devmode, const std::string& data,
                               int threads = kThreads) {
    hostOptions_.clear();
    ProgramRun alone = Print(devmode, script, data);
    ASSERT_EQ(alone.status, 0) << alone.stderrText;
    ASSERT_FALSE(alone.output.empty());
    hostOptions_ = " --threads " + std::to_string(threads);
    ProgramRun together = Print(devmode, script, data);
    ASSERT_EQ(together.status, 0) << together.stderrText;
    // --threads writes OUT.1 ... OUT.N and not OUT.
    EXPECT_FALSE(std::filesystem::exists(dir_.File("job.prn")));
    for (int k = 1; k <= threads; ++k) {
      const std::string output = FileBytes(dir_.File("job.prn." + std::to_string(k)));
      EXPECT_EQ(output.size(), alone.output.size()) << "thread " << k;
      EXPECT_TRUE(output == alone.output) << "thread " << k << " printed other bytes than the lone run";
    }
  }
};

TEST_F(ConcurrentJobs, EveryThreadPrintsTheLoneRunsBytes) {
  // The sample names its bitmap beside itself.
  std::string sample = FileBytes(std::string(TRV_FIXTURES) + "/../../tools/trvhost/sample.trv");
  ASSERT_FALSE(sample.empty());
  const std::string picture = std::string(TRV_FIXTURES) + "/../../tools/trvhost/sample.png";
  const std::string named = "file=\"sample.png\"";
  for (size_t at = sample.find(named); at != std::string::npos; at = sample.find(named, at + 1)) {
    sample.replace(at, named.size(), "file=\"" + picture + "\"");
  }
  const std::string data = TRV_DRIVER_DATA_FILE;
  const std::string models = std::filesystem::path(data).parent_path().string();
  struct Case {
    const char* name;
    std::string script;
    std::vector<std::string> choices;  // none: the driver's defaults
    std::string data;
  };
  const Case cases[] = {
      {"the sample", sample, {}, data},
      {"three TrueType fonts", ThreeFontJob(), {}, data},
      {"reverse order", FivePageJob(), {"reverse-order=1"}, data},
      {"the sample in PCL XL", sample, {}, models + "/corvane9100-pclxl.ddf"},
      {"the sample in PostScript", sample, {}, models + "/corvane9100-ps.ddf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string devmode = c.choices.empty() ? std::string() : ChosenDevMode(c.choices);
    ExpectSameOnEveryThread(c.script, devmode, c.data);
  }
}

// Sixty-four jobs at once, in each language: many more than the one device the driver keeps for
// reuse, so that most jobs print on a device another job on another thread gave back.  Each
// names and numbers its soft fonts as a device of its own does (PCL XL's "0TT", PostScript's
// fontstring001000), and prints the lone run's bytes.  A page of two TrueType faces keeps it
// short.
TEST_F(ConcurrentJobs, SixtyFourJobsEachPrintTheLoneRunsBytesInEveryLanguage) {
  const std::string script =
      "start-doc name=\"Two fonts\"\nstart-page\ntext \"Sans on every thread\" x=300 y=400 "
      "size=80 font=\"" +
      kFonts + "DejaVuSans.ttf\"\ntext \"and Serif\" x=300 y=700 size=80 font=\"" + kFonts +
      "DejaVuSerif.ttf\"\nsend-page\nend-doc\n";
  const std::string data = TRV_DRIVER_DATA_FILE;
  const std::string models = std::filesystem::path(data).parent_path().string();
  for (const std::string& model : {data, models + "/corvane9100-pclxl.ddf", models + "/corvane9100-ps.ddf"}) {
    SCOPED_TRACE(model);
    ExpectSameOnEveryThread(script, "", model, 64);
  }
}

TEST_F(ConcurrentJobs, AFailingJobNamesItsThreadAndLeavesItsOutput) {
  // Every OUT.k holds an earlier job; a script whose second page is drawn out of order fails on
  // every thread, and each thread says so with its number and the line.
  const std::string earlier = "an earlier job, which must print as it was\n";
  for (int k = 1; k <= 3; ++k) std::ofstream(dir_.File("job.prn." + std::to_string(k)), std::ios::binary) << earlier;
  hostOptions_ = " --threads 3";
  ProgramRun failed = Print("", "start-doc\nstart-page\nsend-page\nsend-page\nend-doc\n");
  EXPECT_EQ(failed.status, 1);
  for (int k = 1; k <= 3; ++k) {
    const std::string thread = "thread " + std::to_string(k);
    EXPECT_EQ(FileBytes(dir_.File("job.prn." + std::to_string(k))), earlier) << thread;
    EXPECT_NE(failed.stderrText.find("trvhost: " + thread + ": " + dir_.File("job.trv") + ":4: DrvSendPage failed"),
              std::string::npos)
        << failed.stderrText;
    EXPECT_NE(failed.stderrText.find(thread + ": the job failed; " + dir_.File("job.prn." + std::to_string(k)) +
                                     " is left as it was"),
              std::string::npos)
        << failed.stderrText;
  }
  // No temporary output is left beside them.
  for (const auto& entry : std::filesystem::directory_iterator(dir_.Path())) {
    EXPECT_NE(entry.path().filename().string().rfind(".job.prn", 0), 0u) << entry.path();
  }

  // One output that cannot be put in place (a folder stands there) fails its own job only: the
  // other threads' outputs are written.
  std::filesystem::remove(dir_.File("job.prn.2"));
  std::filesystem::create_directory(dir_.File("job.prn.2"));
  ProgramRun oneBlocked = Print("", "start-doc\nstart-page\nsend-page\nend-doc\n");
  EXPECT_EQ(oneBlocked.status, 2);
  EXPECT_NE(oneBlocked.stderrText.find("thread 2: "), std::string::npos) << oneBlocked.stderrText;
  EXPECT_TRUE(std::filesystem::is_directory(dir_.File("job.prn.2")));
  for (int k : {1, 3}) {
    const std::string output = FileBytes(dir_.File("job.prn." + std::to_string(k)));
    EXPECT_NE(output, earlier) << k;
    EXPECT_NE(output.find("@PJL"), std::string::npos) << k;
  }
}

TEST_F(ConcurrentJobs, ACountOutsideOneToSixtyFourIsRefused) {
  for (const char* count : {"0", "65", "-2", "many", ""}) {
    SCOPED_TRACE(count);
    hostOptions_ = std::string(" --threads '") + count + "'";
    ProgramRun run = Print("", "start-doc\nstart-page\nsend-page\nend-doc\n");
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.stderrText.find("--threads takes a count from 1 to 64"), std::string::npos) << run.stderrText;
    EXPECT_FALSE(std::filesystem::exists(dir_.File("job.prn.1")));
  }
}

}  // namespace
