// trvhost keeps a realised font from one text command to the next, as GDI keeps a DC's
// realisation: the driver meets each face once a job, so the faces are numbered in the order the
// job first uses them.  A family name is looked up once a run, and its answer serves every text
// command that names it, whichever other families and files the job names in between.
#include "tests/host/chosen_job.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

const std::string kFonts = "/usr/share/fonts/truetype/dejavu/";

// Lines in Sans, Sans again, Serif, Sans, Serif, each font named as `sans` and `serif` name it.
std::string AlternatingFaces(const std::string& sans, const std::string& serif) {
  const std::string faces[] = {sans, sans, serif, sans, serif};
  std::string script = "start-doc name=Faces\nstart-page\n";
  int y = 400;
  for (const std::string& face : faces) {
    script += "text \"Sphinx of black quartz, judge my vow\" x=300 y=" + std::to_string(y) + " size=80 font=\"" + face +
              "\"\n";
    y += 200;
  }
  return script + "send-page\nend-doc\n";
}

class KeptFontsTest : public ChosenJobTest {};

// In PostScript each face is a Type 42 font named by its number: Sans is the job's first face
// and Serif its second, however many text commands used Sans before Serif came.
TEST_F(KeptFontsTest, EachFaceIsOneFontOfTheJob) {
  const ProgramRun run =
      Print("", AlternatingFaces(kFonts + "DejaVuSans.ttf", kFonts + "DejaVuSerif.ttf"), TRV_DRIVER_DATA_FILE_PS);
  ASSERT_EQ(run.status, 0) << run.stderrText;
  const std::string& job = run.output;
  EXPECT_NE(job.find("/fontstring001000 [<"), std::string::npos);
  EXPECT_NE(job.find("/fontstring002000 [<"), std::string::npos);
  // Each face's font is defined once, and no third font appears.
  EXPECT_EQ(job.find("/fontstring001000 [<", job.find("/fontstring001000 [<") + 1), std::string::npos);
  EXPECT_EQ(job.find("/fontstring003"), std::string::npos);
  EXPECT_EQ(job.find("/F003000"), std::string::npos);
  // Lines 1, 2 and 4 select the first font, lines 3 and 5 the second.
  size_t sans = 0;
  size_t serif = 0;
  for (size_t at = job.find("/F001000 DF"); at != std::string::npos; at = job.find("/F001000 DF", at + 1)) ++sans;
  for (size_t at = job.find("/F002000 DF"); at != std::string::npos; at = job.find("/F002000 DF", at + 1)) ++serif;
  EXPECT_EQ(sans, 3u);
  EXPECT_EQ(serif, 2u);
}

// Two families named again and again, in turn, print as their files do in all three languages; a family that is not
// installed is refused even after others were found.
TEST_F(KeptFontsTest, FamiliesLookedUpOnceServeEveryTextCommand) {
  const std::string datas[] = {TRV_DRIVER_DATA_FILE, TRV_DRIVER_DATA_FILE_PCLXL, TRV_DRIVER_DATA_FILE_PS};
  for (const std::string& data : datas) {
    SCOPED_TRACE(data);
    const ProgramRun byFile = Print("", AlternatingFaces(kFonts + "DejaVuSans.ttf", kFonts + "DejaVuSerif.ttf"), data);
    ASSERT_EQ(byFile.status, 0) << byFile.stderrText;
    const ProgramRun byFamily = Print("", AlternatingFaces("DejaVu Sans", "DejaVu Serif"), data);
    ASSERT_EQ(byFamily.status, 0) << byFamily.stderrText;
    // Each family's answer is its own file, not the last one found.
    EXPECT_TRUE(byFamily.output == byFile.output) << "the families printed other bytes than their files";
  }
  const ProgramRun unknown = Print("", AlternatingFaces("DejaVu Sans", "No Such Family"));
  EXPECT_NE(unknown.status, 0);
  EXPECT_NE(unknown.stderrText.find("job.trv:5: cannot use the font \"No Such Family\": no installed font family"),
            std::string::npos)
      << unknown.stderrText;
}

// fontconfig is loaded when a text command first names a family, never at start-up: a job whose
// fonts are all files maps neither it nor its XML parser.  The dynamic loader names every library
// it maps (LD_DEBUG=files) on the standard error.  Each run has a cache folder of its own, so
// that no family table of an earlier run answers in fontconfig's place.
TEST_F(KeptFontsTest, FontconfigIsLoadedOnlyWhenAFamilyIsNamed) {
  struct Case {
    const char* what;
    std::string script;
    bool loaded;
  };
  const Case cases[] = {
      {"fonts by file", AlternatingFaces(kFonts + "DejaVuSans.ttf", kFonts + "DejaVuSerif.ttf"), false},
      {"fonts by family", AlternatingFaces("DejaVu Sans", "DejaVu Serif"), true},
      {"a file, then a family", AlternatingFaces(kFonts + "DejaVuSans.ttf", "DejaVu Serif"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string scriptPath = dir_.File("job.trv");
    std::ofstream(scriptPath, std::ios::binary) << c.script;
    const std::string out = dir_.File("job.prn");
    std::remove(out.c_str());
    const std::string cache = dir_.File("cache");
    std::filesystem::remove_all(cache);
    const ProgramRun run =
        Execute("LD_DEBUG=files XDG_CACHE_HOME=" + Quoted(cache) + " " + Quoted(TRV_HOST_PROGRAM) + " --driver " +
                    Quoted(TRV_REND_LIBRARY) + " --data " + Quoted(TRV_DRIVER_DATA_FILE) + " --clock 0 " +
                    Quoted(scriptPath) + " " + Quoted(out),
                out);
    ASSERT_EQ(run.status, 0) << run.stderrText;
    EXPECT_FALSE(run.output.empty());
    // The job's own lines are there, so the loader's were not lost.
    ASSERT_NE(run.stderrText.find("libtrvrend"), std::string::npos) << run.stderrText;
    EXPECT_EQ(run.stderrText.find("file=libfontconfig") != std::string::npos, c.loaded) << run.stderrText;
  }
}

// A text line in a font the job has found already asks the file system nothing: neither the
// check of the whole script before it plays (is the font OUT itself?) nor the play looks at the
// font file or at OUT again.  Counted with strace: the calls that name each file are as many
// for a job of 60 lines as for one of 6.
TEST_F(KeptFontsTest, LinesInAFontFoundAlreadyMakeNoFileSystemCall) {
  if (std::system("command -v strace >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed";
  const std::string faces[] = {kFonts + "DejaVuSans.ttf", kFonts + "DejaVuSerif.ttf", kFonts + "DejaVuSansMono.ttf"};
  const std::string out = dir_.File("job.prn");
  // The calls of a run of `lines` lines that name each font file, and OUT; in that order.
  auto callsNaming = [&](int lines) {
    std::string script = "start-doc name=Lines\nstart-page\n";
    for (int line = 0; line < lines; ++line) {
      script += "text \"Line " + std::to_string(line) + "\" x=300 y=" + std::to_string(300 + 90 * line) +
                " size=60 font=\"" + faces[line % 3] + "\"\n";
    }
    script += "send-page\nend-doc\n";
    const std::string scriptPath = dir_.File("job.trv");
    std::ofstream(scriptPath, std::ios::binary) << script;
    std::remove(out.c_str());
    const std::string trace = dir_.File("trace");
    // LeakSanitizer cannot run under ptrace: the sanitizer build's leak check is left out here.
    const ProgramRun run =
        Execute("ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\" strace -f -qq -e trace=%file,%desc -o " + Quoted(trace) +
                    " " + Quoted(TRV_HOST_PROGRAM) + " --driver " + Quoted(TRV_REND_LIBRARY) + " --data " +
                    Quoted(TRV_DRIVER_DATA_FILE) + " --clock 0 " + Quoted(scriptPath) + " " + Quoted(out),
                out);
    EXPECT_EQ(run.status, 0) << run.stderrText;
    std::vector<int> counts(4, 0);
    std::ifstream log(trace);
    for (std::string line; std::getline(log, line);) {
      for (size_t k = 0; k < 4; ++k) {
        if (line.find("\"" + (k < 3 ? faces[k] : out) + "\"") != std::string::npos) ++counts[k];
      }
    }
    return counts;
  };
  const std::vector<int> few = callsNaming(6);
  const std::vector<int> many = callsNaming(60);
  for (size_t k = 0; k < 4; ++k) {
    SCOPED_TRACE(k < 3 ? faces[k] : "OUT");
    EXPECT_GT(few[k], 0);
    EXPECT_EQ(many[k], few[k]);
  }
}

}  // namespace
