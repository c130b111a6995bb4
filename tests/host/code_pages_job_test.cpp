// Machines of other code pages, end to end: a watermark typed in the sheet of trvuihost on a
// machine of an ANSI page and its OEM page prints through trvhost on the same pages as it was
// typed; text the page cannot hold is refused where it is typed, in the sheet and by
// trvsettings; trvsettings takes typed text in the terminal's encoding and shows it back so.
#include "os/win32k/utf.h"
#include "tests/host/chosen_job.h"
#include "tests/support/pclxl_decoder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// For each element, the index of the first element equal to it.
template <class T>
std::vector<size_t> FirstOccurrences(const std::vector<T>& items) {
  std::vector<size_t> pattern;
  for (size_t i = 0; i < items.size(); ++i) {
    size_t first = 0;
    while (!(items[first] == items[i])) ++first;
    pattern.push_back(first);
  }
  return pattern;
}

const char kMarkedPage[] =
    "start-doc name=Marked\n"
    "start-page\n"
    "path points=\"300,300 4600,300 4600,3000 300,3000\" close fill=0\n"
    "send-page\n"
    "end-doc\n";

class CodePagesJobTest : public ChosenJobTest {
 protected:
  ProgramRun Sheet(const std::string& pages, const std::string& script, const std::string& devmode,
                   const std::string& store) {
    const std::string scriptPath = dir_.File("sheet.ui");
    std::ofstream(scriptPath, std::ios::binary) << script;
    std::remove(devmode.c_str());
    return Execute(Quoted(TRV_UIHOST_PROGRAM) + " --ui " + Quoted(TRV_UIE_LIBRARY) + " --data " +
                       Quoted(TRV_DRIVER_DATA_FILE_PCLXL) + " --code-pages " + pages + " --store " + Quoted(store) +
                       " " + Quoted(scriptPath) + " " + Quoted(devmode),
                   devmode);
  }
};

// The watermark's letters as the page shows them: for each character of the Text operator that
// draws `length` characters, the index of its first occurrence.  The PCL XL font's codes are
// its own, but the same letter keeps its code, so the pattern tells a word from a row of '?'
// or a word that lost a letter.
std::vector<size_t> DrawnPattern(const std::string& job, size_t length, std::string* problem) {
  const pclxl_test::Decoded decoded = pclxl_test::Decode(job);
  if (!decoded.ok()) {
    *problem = decoded.error;
    return {};
  }
  std::vector<std::vector<double>> texts;
  for (const pclxl_test::Record& record : decoded.records) {
    const pclxl_test::Attribute* text =
        record.kind == pclxl_test::Record::kOperator && record.tag == 0xA8 ? record.Find(171) : nullptr;
    if (text) texts.push_back(text->values);
  }
  if (texts.size() != 1) {
    *problem = std::to_string(texts.size()) + " Text operators on the page, not the watermark's one";
    return {};
  }
  if (texts[0].size() != length) {
    *problem = "the watermark draws " + std::to_string(texts[0].size()) + " characters, not " + std::to_string(length);
    return {};
  }
  return FirstOccurrences(texts[0]);
}

// Each machine types a word of its own script, after a word its page cannot hold: the sheet
// refuses that one with its message and takes the other, and the job printed on the same pages
// draws it whole.
TEST_F(CodePagesJobTest, AWatermarkTypedInTheSheetPrintsAsTypedOnEachMachine) {
  struct Case {
    const char* pages;
    const char* word;     // of the page's script
    const char* foreign;  // that the page cannot hold
  } cases[] = {
      {"1250,852", "Důvěrné", "草稿"},       {"1251,866", "Черновик", "草稿"},
      {"1252,850", "Übergröße", "Черновик"}, {"1253,737", "Πρόχειρο", "Черновик"},
      {"1254,857", "Taslağı", "Черновик"},   {"1255,862", "טיוטה", "Черновик"},
      {"1256,720", "مسودة", "Черновик"},     {"1257,775", "Juodraštėlis", "Черновик"},
      {"1258,1258", "Bảnnháp", "Черновик"},  {"874,874", "ฉบับร่าง", "Черновик"},
      {"932,932", "下書き", "ฉบับร่าง"},       {"936,936", "草稿纸", "ฉบับร่าง"},
      {"949,949", "초안", "ฉบับร่าง"},         {"950,950", "草稿紙", "ฉบับร่าง"},
  };
  // Each machine's sheet and job run one after the other in a folder of its own, four machines
  // at a time: the runs are slow under the sanitizers.
  const std::string job = dir_.File("page.trv");
  std::ofstream(job, std::ios::binary) << kMarkedPage;
  std::string runs;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const std::string folder = dir_.File("machine" + std::to_string(i));
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/sheet.ui", std::ios::binary)
        << "tab \"Effects\"\nclick 6013\nclick 5003\n"
        << "expect-box text=\"code page cannot hold some of its characters\"\n"
        << "type 5006 \"" << c.foreign << "\"\ntype 5006 \"" << c.word << "\"\nok\nok\n";
    const std::string in = "cd " + Quoted(folder) + " && ";
    std::ofstream(folder + "/run.sh", std::ios::binary)
        << in << Quoted(TRV_UIHOST_PROGRAM) << " --ui " << Quoted(TRV_UIE_LIBRARY) << " --data "
        << Quoted(TRV_DRIVER_DATA_FILE_PCLXL) << " --code-pages " << c.pages
        << " --store store sheet.ui typed.dm >sheet.out 2>sheet.err; echo $? >sheet.rc\n"
        << "[ \"$(cat sheet.rc)\" = 0 ] || exit 0\n"
        << in << Quoted(TRV_HOST_PROGRAM) << " --driver " << Quoted(TRV_REND_LIBRARY) << " --data "
        << Quoted(TRV_DRIVER_DATA_FILE_PCLXL) << " --clock " << kClock << " --store store --devmode typed.dm --ui "
        << Quoted(TRV_UIE_LIBRARY) << " --code-pages " << c.pages << " " << Quoted(job)
        << " job.prn >print.out 2>print.err; echo $? >print.rc\n";
    runs += folder + "/run.sh\n";
  }
  std::ofstream(dir_.File("runs"), std::ios::binary) << runs;
  ProgramRun all = Execute("xargs -P 4 -n 1 sh <" + Quoted(dir_.File("runs")), "");
  ASSERT_EQ(all.status, 0) << all.stderrText;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.pages);
    const std::string folder = dir_.File("machine" + std::to_string(i)) + "/";
    ASSERT_EQ(FileBytes(folder + "sheet.rc"), "0\n") << FileBytes(folder + "sheet.err");
    ASSERT_EQ(FileBytes(folder + "print.rc"), "0\n") << FileBytes(folder + "print.err");
    EXPECT_EQ(FileBytes(folder + "print.err"), "") << "the document's watermark is the one in the printer's list";
    const std::u16string word = Utf8ToUtf16(c.word);
    std::string problem;
    EXPECT_EQ(DrawnPattern(FileBytes(folder + "job.prn"), word.size(), &problem),
              FirstOccurrences(std::vector<char16_t>(word.begin(), word.end())))
        << problem;
  }
}

// trvsettings takes text as the terminal types it, in UTF-8, and stores it in the machine's
// ANSI code page (1252), as the sheets do: a watermark the sheet made is chosen by its name and
// prints; --show gives the text back as typed; a text the page cannot hold is refused.
TEST_F(CodePagesJobTest, TrvsettingsTakesTypedTextInTheCodePageTheSettingsHold) {
  const std::string name = "Entwurf – Vertraulich";
  const std::string store = dir_.File("store");
  ProgramRun sheet = Sheet("1252,437", "tab \"Effects\"\nclick 6013\nclick 5003\ntype 5006 \"" + name + "\"\nok\nok\n",
                           dir_.File("sheet.dm"), store);
  ASSERT_EQ(sheet.status, 0) << sheet.stderrText;

  settingsData_ = TRV_DRIVER_DATA_FILE_PCLXL;
  const std::string devmode = dir_.File("chosen.dm");
  ProgramRun chosen = Choose({"364/379/383=" + name, "364/379/382=0", "364/376=Zweiseitig übergroß"}, devmode);
  ASSERT_EQ(chosen.status, 0) << chosen.stderrText;
  ProgramRun shown = Show(devmode);
  ASSERT_EQ(shown.status, 0) << shown.stderrText;
  EXPECT_NE(shown.stdoutText.find("key 383: = \"Entwurf – Vertraulich\"  ["), std::string::npos) << shown.stdoutText;
  EXPECT_NE(shown.stdoutText.find("key 376: = \"Zweiseitig übergroß\"  ["), std::string::npos) << shown.stdoutText;

  store_ = store;
  hostOptions_ = " --ui " + Quoted(TRV_UIE_LIBRARY);
  ProgramRun printed = Print(devmode, kMarkedPage, TRV_DRIVER_DATA_FILE_PCLXL);
  ASSERT_EQ(printed.status, 0) << printed.stderrText;
  EXPECT_EQ(printed.stderrText, "") << "the chosen watermark is the one the sheet put in the list";
  const std::u16string typed = Utf8ToUtf16(name);
  std::string problem;
  EXPECT_EQ(DrawnPattern(printed.output, typed.size(), &problem),
            FirstOccurrences(std::vector<char16_t>(typed.begin(), typed.end())))
      << problem;

  for (const char* foreign : {"364/379/383=Черновик", "364/376=草稿"}) {
    ProgramRun refused = Choose({foreign}, dir_.File("refused.dm"));
    EXPECT_EQ(refused.status, 2) << foreign;
    EXPECT_NE(refused.stderrText.find("takes text that the code page 1252 holds: \""), std::string::npos)
        << refused.stderrText;
    EXPECT_NE(refused.stderrText.find("\" has characters it cannot hold\n"), std::string::npos) << refused.stderrText;
  }
}

// The document's name reaches the printer in printable bytes only, by one rule in the PJL job
// header and the PostScript title: a letter of the machine's ANSI page that ISO 8859-1 prints
// stays, any other character (the en dash is 1252's C1 byte 0x96) is one '?'.
TEST_F(CodePagesJobTest, JobNamesBeyondAsciiArePrintableInPjlAndDsc) {
  struct Case {
    const char* pages;
    const char* name;
    std::string printed;
  } cases[] = {
      {"1252,850", "Entwurf – Vertraulich Kärtchen 日本", "Entwurf ? Vertraulich K\xE4rtchen ??"},
      {"1251,866", "Черновик – €", "\xD7\xE5\xF0\xED\xEE\xE2\xE8\xEA ? ?"},
      {"932,932", "日本 Kärtchen", "?? K?rtchen"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pages);
    hostOptions_ = std::string(" --code-pages ") + c.pages;
    const std::string script = std::string("start-doc name=\"") + c.name + "\"\nstart-page\nsend-page\nend-doc\n";
    ProgramRun pcl = Print("", script);
    ASSERT_EQ(pcl.status, 0) << pcl.stderrText;
    EXPECT_NE(pcl.output.find("@PJL JOB NAME=\"" + c.printed + "\"\r\n"), std::string::npos)
        << pcl.output.substr(0, 200);
    EXPECT_NE(pcl.output.find("@PJL EOJ NAME=\"" + c.printed + "\"\r\n"), std::string::npos);
    ProgramRun ps = Print("", script, TRV_DRIVER_DATA_FILE_PS);
    ASSERT_EQ(ps.status, 0) << ps.stderrText;
    EXPECT_NE(ps.output.find("@PJL JOB NAME=\"" + c.printed + "\"\r\n"), std::string::npos) << ps.output.substr(0, 200);
    EXPECT_NE(ps.output.find("\r\n%%Title: " + c.printed + "\r\n"), std::string::npos) << ps.output.substr(0, 400);
  }
}

}  // namespace
