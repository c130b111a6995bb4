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
#include <map>
#include <set>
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

// The glyphs a PCL XL job downloads for the letters of its one Text operator, by character
// code (ReadChar, CharCode 162), each code's data as sent; empty with a problem otherwise.
std::vector<std::vector<uint8_t>> TextGlyphs(const std::string& job, std::string* problem) {
  const pclxl_test::Decoded decoded = pclxl_test::Decode(job);
  if (!decoded.ok()) {
    *problem = decoded.error;
    return {};
  }
  std::map<int, std::vector<uint8_t>> glyphs;
  std::vector<double> codes;
  for (const pclxl_test::Record& record : decoded.records) {
    if (record.kind != pclxl_test::Record::kOperator) continue;
    if (record.tag == 0x53) {
      const pclxl_test::Attribute* code = record.Find(162);
      if (code && !code->values.empty()) glyphs[int(code->values[0])] = record.data;
    }
    const pclxl_test::Attribute* text = record.tag == 0xA8 ? record.Find(171) : nullptr;
    if (text) codes.insert(codes.end(), text->values.begin(), text->values.end());
  }
  std::vector<std::vector<uint8_t>> found;
  for (double code : codes) {
    auto glyph = glyphs.find(int(code));
    if (glyph == glyphs.end()) {
      *problem = "no glyph downloaded for code " + std::to_string(int(code));
      return {};
    }
    found.push_back(glyph->second);
  }
  return found;
}

// A watermark in Japanese, Chinese, Korean or Thai, typed on a machine of that code page, prints
// its letters: the sheet shows them and the job downloads for each letter a glyph of its own
// from an installed face that holds it (a row of missing-glyph boxes would be one glyph
// repeated), in PCL XL and in PCL 5e alike.  Hangul is only in Noto Sans CJK, whose CFF outlines
// in a collection print as the driver prints any such face.
TEST_F(CodePagesJobTest, AWatermarkInJapaneseChineseKoreanOrThaiPrintsItsLetters) {
  struct Case {
    const char* pages;
    const char* word;
  } cases[] = {{"932,932", "下書き"}, {"936,936", "草稿纸"}, {"949,949", "초안대외비"}, {"874,874", "ภาษาไทย"}};
  const std::string job = dir_.File("blank.trv");
  std::ofstream(job, std::ios::binary) << "start-doc name=Marked\nstart-page\nsend-page\nend-doc\n";
  std::string runs;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const std::string folder = dir_.File("script" + std::to_string(i));
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/sheet.ui", std::ios::binary) << "tab \"Effects\"\nclick 6013\nclick 5003\ntype 5006 \""
                                                          << c.word << "\"\nsnapshot \"watermark.png\"\nok\nok\n";
    const std::string in = "cd " + Quoted(folder) + " && ";
    std::ofstream run(folder + "/run.sh", std::ios::binary);
    run << in << Quoted(TRV_UIHOST_PROGRAM) << " --ui " << Quoted(TRV_UIE_LIBRARY) << " --data "
        << Quoted(TRV_DRIVER_DATA_FILE_PCLXL) << " --code-pages " << c.pages
        << " --store store sheet.ui typed.dm >sheet.out 2>sheet.err; echo $? >sheet.rc\n"
        << "[ \"$(cat sheet.rc)\" = 0 ] || exit 0\n";
    for (const char* pdl : {"xl", "pcl"}) {
      run << in << Quoted(TRV_HOST_PROGRAM) << " --driver " << Quoted(TRV_REND_LIBRARY) << " --data "
          << Quoted(std::string(pdl) == "xl" ? TRV_DRIVER_DATA_FILE_PCLXL : TRV_DRIVER_DATA_FILE) << " --clock "
          << kClock << " --store store --devmode typed.dm --ui " << Quoted(TRV_UIE_LIBRARY) << " --code-pages "
          << c.pages << " " << Quoted(job) << " " << pdl << ".prn >" << pdl << ".out 2>" << pdl << ".err; echo $? >"
          << pdl << ".rc\n";
    }
    runs += folder + "/run.sh\n";
  }
  std::ofstream(dir_.File("runs"), std::ios::binary) << runs;
  ProgramRun all = Execute("xargs -P 3 -n 1 sh <" + Quoted(dir_.File("runs")), "");
  ASSERT_EQ(all.status, 0) << all.stderrText;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.pages);
    const std::string folder = dir_.File("script" + std::to_string(i)) + "/";
    ASSERT_EQ(FileBytes(folder + "sheet.rc"), "0\n") << FileBytes(folder + "sheet.err");
    for (const char* pdl : {"xl", "pcl"}) {
      ASSERT_EQ(FileBytes(folder + pdl + ".rc"), "0\n") << FileBytes(folder + pdl + ".err");
      EXPECT_EQ(FileBytes(folder + pdl + ".err"), "") << pdl;
    }
    const std::u16string word = Utf8ToUtf16(c.word);
    const std::string printed = FileBytes(folder + "xl.prn");
    std::string problem;
    const std::vector<std::vector<uint8_t>> glyphs = TextGlyphs(printed, &problem);
    ASSERT_EQ(glyphs.size(), word.size()) << problem;
    for (size_t a = 0; a < word.size(); ++a) {
      for (size_t b = a + 1; b < word.size(); ++b) {
        if (word[a] == word[b]) continue;
        EXPECT_NE(glyphs[a], glyphs[b]) << "letters " << a << " and " << b << " share a glyph";
      }
    }
    // An outline of its own for each letter: more than the character header of an empty glyph.
    for (size_t a = 0; a < word.size(); ++a) EXPECT_GT(glyphs[a].size(), 24u) << "letter " << a << " has no outline";
    // The PCL 5e job downloads a character of its own for each letter too (ESC ( s # W and its
    // data): missing-glyph boxes would all be one character's data.
    const std::string pcl = FileBytes(folder + "pcl.prn");
    std::set<std::string> characters;
    for (size_t at = pcl.find("\x1b(s"); at != std::string::npos; at = pcl.find("\x1b(s", at + 1)) {
      const size_t end = pcl.find_first_not_of("0123456789", at + 4);
      if (end == std::string::npos || end == at + 4 || pcl[end] != 'W') continue;
      const size_t length = size_t(std::stoul(pcl.substr(at + 4, end - at - 4)));
      characters.insert(pcl.substr(end + 1, length));
    }
    EXPECT_GE(characters.size(), std::set<char16_t>(word.begin(), word.end()).size())
        << "one character of its own for each letter in the PCL 5e job";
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
  ProgramRun chosen = Choose({"364/379/383=" + name, "364/379/382=0"}, devmode);
  ASSERT_EQ(chosen.status, 0) << chosen.stderrText;
  ProgramRun shown = Show(devmode);
  ASSERT_EQ(shown.status, 0) << shown.stderrText;
  EXPECT_NE(shown.stdoutText.find("key 383: = \"Entwurf – Vertraulich\"  ["), std::string::npos) << shown.stdoutText;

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

// trvsettings takes the machine's code pages as trvhost and trvuihost do: text for a 1251 or a
// 932 printer is written in that page and shown back as typed, a text the page cannot hold is
// refused naming the page; without the option the same bytes read as 1252.
TEST_F(CodePagesJobTest, TrvsettingsWritesAndShowsTextInTheCodePagesItIsGiven) {
  struct Case {
    const char* pages;
    const char* name;     // of the page's script
    const char* foreign;  // that the page cannot hold
  } cases[] = {
      {"1251,866", "Черновик", "下書き"},
      {"932,932", "下書き", "ภาษาไทย"},
      {"874,874", "ภาษาไทย", "Καλή"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pages);
    const std::string pages = std::string(" --code-pages ") + c.pages;
    const std::string devmode = dir_.File("paged.dm");
    std::remove(devmode.c_str());
    ProgramRun chosen = Execute(Quoted(TRV_SETTINGS_PROGRAM) + pages + " --raw --data " + Quoted(TRV_DRIVER_DATA_FILE) +
                                    " " + Quoted(devmode) + " " + Quoted(std::string("364/376=") + c.name),
                                devmode);
    ASSERT_EQ(chosen.status, 0) << chosen.stderrText;
    ProgramRun shown = Execute(Quoted(TRV_SETTINGS_PROGRAM) + pages + " --show " + Quoted(devmode), "");
    ASSERT_EQ(shown.status, 0) << shown.stderrText;
    EXPECT_NE(shown.stdoutText.find(std::string("key 376: = \"") + c.name + "\""), std::string::npos)
        << shown.stdoutText;
    ProgramRun plain = Show(devmode);
    ASSERT_EQ(plain.status, 0) << plain.stderrText;
    EXPECT_EQ(plain.stdoutText.find(c.name), std::string::npos) << "read as 1252 the bytes are other letters";

    ProgramRun refused =
        Execute(Quoted(TRV_SETTINGS_PROGRAM) + pages + " --raw --data " + Quoted(TRV_DRIVER_DATA_FILE) + " " +
                    Quoted(dir_.File("refused.dm")) + " " + Quoted(std::string("364/376=") + c.foreign),
                dir_.File("refused.dm"));
    EXPECT_EQ(refused.status, 2);
    const std::string page = std::string(c.pages).substr(0, std::string(c.pages).find(','));
    EXPECT_NE(refused.stderrText.find("takes text that the code page " + page + " holds"), std::string::npos)
        << refused.stderrText;
  }
  ProgramRun bad = Execute(Quoted(TRV_SETTINGS_PROGRAM) + " --code-pages 1251 --show x.dm", "");
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.stderrText.find("--code-pages takes two code pages ANSI,OEM"), std::string::npos) << bad.stderrText;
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

// The user name the UI library sends reaches the job header by the job name's rule on every
// machine, in the comment and the accounting line alike, and a name longer than 42 characters
// is cut to 42 there rather than left out.
TEST_F(CodePagesJobTest, TheUsersNameIsPrintableAndCutNeverLeftOut) {
  const std::string longest(42, 'u');
  struct Case {
    const char* pages;
    std::string user;
    std::string printed;
  } cases[] = {
      {"1252,850", "Entwurf – ü", "Entwurf ? \xFC"},
      {"1252,850", longest + "vwxyz", longest},
      {"1251,866", "Иван", "\xC8\xE2\xE0\xED"},
      {"932,932", "日本 Taro", "?? Taro"},
      {"874,874", "สม", "\xCA\xC1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pages + (" " + c.user));
    hostOptions_ = " --ui " + Quoted(TRV_UIE_LIBRARY) + " --user " + Quoted(c.user) + " --code-pages " + c.pages;
    ProgramRun printed = Print("", "start-doc name=Doc\nstart-page\nsend-page\nend-doc\n");
    ASSERT_EQ(printed.status, 0) << printed.stderrText;
    EXPECT_NE(printed.output.find("@PJL COMMENT \"Username: " + c.printed +
                                  "\"\r\n@PJL SET JOBATTR=\"JobAcct1=" + c.printed + "\"\r\n"),
              std::string::npos)
        << printed.output.substr(0, 300);
  }
}

}  // namespace
