// Text a DEVMODE or the host puts into a job reaches the printer as data, never as code, in the
// three languages.  A DEVMODE comes with documents from anywhere: the tests write one with
// trvsettings and then change its texts in the settings blob, as such a DEVMODE may hold them,
// past what trvsettings lets a user type.  The texts: the paper type of the first page and of
// the later pages (the media type of PostScript's page-device request, PCL 5e's ESC&n#Wd and
// PCL XL's MediaType), the literal PJL of the job header and the document's name (the PJL job
// name, the PostScript title).  Each is crossed with the values that mean something to one of
// the languages.  The PostScript job must run in Ghostscript with both pages and none of the
// text run (the page device holds the name, byte for byte); a PCL job must be the job of a plain
// name of the same length but for the name's bytes in their counted data, and print both pages.
#include "tests/host/chosen_job.h"
#include "tests/host/job_languages.h"
#include "tests/host/settings_blob.h"
#include "tests/support/ghostscript.h"
#include "tests/support/pcl_commands.h"
#include "tests/support/pclxl_decoder.h"

#include "engine/devices/devmode_format.h"
#include "engine/services/zlib_codec.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

using joblanguages::kLanguages;
using joblanguages::Language;

struct Hostile {
  const char* name;
  std::string text;
  // What the job header keeps of the literal PJL "@PJL COMMENT <" text ">" and its line end (only
  // whole lines that begin "@PJL" and hold no control byte, C1 byte or DEL): null for the whole
  // comment.
  const char* kept;
  // The document's name as the PJL job name and the PostScript title give it: each character
  // that is no printable byte of the code page as "?".
  const char* jobName;
};

// Values with a meaning in PostScript, PCL, the template writer or PJL, and two-byte text
// (Shift-JIS, whose second bytes include the backslash; as a document's name, UTF-8).
const Hostile kValues[] = {
    {"closing parenthesis", ")", nullptr, "Doc<)>"},
    {"opening parenthesis", "(", nullptr, "Doc<(>"},
    {"backslash", "\\", nullptr, "Doc<\\>"},
    {"percent", "%", nullptr, "Doc<%>"},
    {"template hex byte", "#1B", nullptr, "Doc<#1B>"},
    {"ESC", "\x1b", "", "Doc<?>"},
    {"carriage return", "\r", "", "Doc<?>"},
    {"line feed", "\n", "@PJL COMMENT <\r\n", "Doc<?>"},
    {"universal exit", "\x1b%-12345X@PJL ENTER LANGUAGE=POSTSCRIPT\r\n", "",
     "Doc<?%-12345X@PJL ENTER LANGUAGE=POSTSCRIPT?"
     "?>"},
    {"end of file comment", "\r\n%%EOF\r\n", "@PJL COMMENT <\r\n",
     "Doc<?"
     "?%%EOF?"
     "?>"},
    // Shift-JIS lead bytes 0x83 and 0x95 are C1 bytes to the printer: the line is left out.
    {"two-byte text", "\x83\x5c\x95\x5c", "", "Doc<?>"},
    {"PostScript code", ") >> setpagedevice } stopped cleartomark (INJECTED-PS) = flush [{ << /MediaType (", nullptr,
     // The host cuts a document's name at 80 characters.
     "Doc<) >> setpagedevice } stopped cleartomark (INJECTED-PS) = flush [{ << /MediaT"},
    {"template code", "#1B%%-12345X@PJL ENTER LANGUAGE=POSTSCRIPT#0D#0A 50% #2", nullptr,
     "Doc<#1B%%-12345X@PJL ENTER LANGUAGE=POSTSCRIPT#0D#0A 50% #2>"},
};

// The paper types the Paper tab shows for the first and the other pages: the names the job
// prints as the media types (the tab writes the same names at 364/605 and 364/608).
const char kFirstType[] = "364/261";
const char kLaterType[] = "364/262";
const char kLiteralPjl[] = "362/240";

// Every value is padded to one length, so that one DEVMODE of plain names of that length, and
// its job, serve every value.
constexpr size_t kTextLength = 96;
std::string Padded(const std::string& value) { return value + std::string(kTextLength - value.size(), '_'); }
const std::string kHeld(kTextLength, 'q');

// The texts as they stand in the settings: a frame around the value, so that the value's place
// in the blob is found.
std::string FirstName(const std::string& value) { return "Top<" + value + ">"; }
std::string LaterName(const std::string& value) { return "Next<" + value + ">"; }
std::string PjlComment(const std::string& value) { return "@PJL COMMENT <" + value + ">\r\n"; }

// The document's name in the script: each byte as \xHH.  Two-byte text goes as the UTF-8 the
// host takes for a name.
std::string ScriptName(const Hostile& hostile) {
  const std::string bytes = hostile.text == "\x83\x5c\x95\x5c" ? std::string("\xe8\xa1\xa8") : hostile.text;
  std::string out;
  for (unsigned char c : "Doc<" + bytes + ">") {
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02X", c);
    out += hex;
  }
  return out;
}

std::string Script(const std::string& name) {
  return "start-doc name=\"" + name +
         "\"\n"
         "start-page\n"
         "path points=\"300,300 2300,300 2300,2300 300,2300\" close fill=0\n"
         "send-page\n"
         "start-page\n"
         "path points=\"300,3300 2300,3300 2300,5300 300,5300\" close fill=0\n"
         "send-page\n"
         "end-doc\n";
}

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// The job header as far as the language switch: PJL lines only, the job's name, one language
// switch, the literal PJL as kept; the job's own universal exits only (the header's, and the
// trailer's two around its EOJ), besides those the names carry as counted data.
void ExpectJobFrame(const std::string& job, const Hostile& hostile, const std::string& kept, size_t inData) {
  const std::string uel = "\x1b%-12345X";
  ASSERT_EQ(job.compare(0, uel.size(), uel), 0);
  const size_t enter = job.find("\r\n@PJL ENTER LANGUAGE=");
  ASSERT_NE(enter, std::string::npos);
  const std::string header = job.substr(uel.size(), job.find("\r\n", enter + 2) + 2 - uel.size());
  size_t start = 0;
  size_t switches = 0;
  while (start < header.size()) {
    const size_t end = header.find("\r\n", start);
    ASSERT_NE(end, std::string::npos) << header;
    const std::string line = header.substr(start, end - start);
    EXPECT_EQ(line.compare(0, 5, "@PJL "), 0) << line;
    for (char c : line) EXPECT_GE(static_cast<unsigned char>(c), 0x20) << line;
    switches += line.compare(0, 10, "@PJL ENTER") == 0;
    start = end + 2;
  }
  EXPECT_EQ(switches, 1u);
  const std::string jobLine = std::string("@PJL JOB NAME=\"") + hostile.jobName + "\"\r\n";
  EXPECT_EQ(header.substr(0, jobLine.size()), jobLine);
  if (!kept.empty()) {
    EXPECT_NE(header.find("\r\n" + kept), std::string::npos) << header;
  }
  EXPECT_EQ(Count(job, uel), 3u + inData);
  const std::string trailer = uel + "@PJL EOJ NAME=\"" + hostile.jobName + "\"\r\n" + uel;
  ASSERT_GE(job.size(), trailer.size());
  EXPECT_EQ(job.substr(job.size() - trailer.size()), trailer);
}

// PCL 5e: the job of the plain names but for the names' bytes, each behind its ESC&n#Wd whose
// count is the name's bytes and the operation byte; the commands read whole and end two pages.
void ExpectPcl5e(const std::string& job, const std::string& plain, const std::vector<std::string>& names,
                 const std::vector<std::string>& plainNames) {
  std::string restored = job;
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string command = "\x1b&n" + std::to_string(names[i].size() + 1) + "Wd";
    const size_t at = restored.find(command + names[i]);
    ASSERT_NE(at, std::string::npos) << names[i];
    restored.replace(at + command.size(), names[i].size(), plainNames[i]);
  }
  EXPECT_EQ(restored, plain);
  std::vector<std::string> commands;
  ASSERT_TRUE(pclcommands::SplitPcl(pclcommands::PclOf(job), &commands));
  size_t pages = 0;
  for (const std::string& command : commands) pages += command == "\f";
  EXPECT_EQ(pages, 2u);
}

// PCL XL: each name is the MediaType array of its page, and the stream ends two pages.
void ExpectPclXl(const std::string& job, const std::string& plain, const std::vector<std::string>& names,
                 const std::vector<std::string>& plainNames) {
  std::string restored = job;
  for (size_t i = 0; i < names.size(); ++i) {
    const size_t at = restored.find(names[i]);
    ASSERT_NE(at, std::string::npos) << names[i];
    restored.replace(at, names[i].size(), plainNames[i]);
  }
  EXPECT_EQ(restored, plain);
  const pclxl_test::Decoded decoded = pclxl_test::Decode(job);
  ASSERT_TRUE(decoded.ok()) << decoded.error;
  std::vector<std::string> types;
  size_t pages = 0;
  for (const pclxl_test::Record& record : decoded.records) {
    if (record.kind != pclxl_test::Record::kOperator) continue;
    pages += record.tag == 0x44;                                                           // EndPage
    const pclxl_test::Attribute* type = record.tag == 0x43 ? record.Find(0x27) : nullptr;  // BeginPage MediaType
    if (!type) continue;
    std::string bytes;
    for (double v : type->values) bytes += char(int(v));
    types.push_back(bytes);
  }
  EXPECT_EQ(types, names);
  EXPECT_EQ(pages, 2u);
}

// PostScript: Ghostscript runs the job with both pages, and each page's device holds its name
// as it was given; the job prints nothing but its page reports.  The title is the job's name.
void ExpectPostScript(const std::string& job, const std::vector<std::string>& names, const Hostile& hostile) {
  EXPECT_NE(job.find(std::string("\r\n%%Title: ") + hostile.jobName + "\r\n"), std::string::npos);
  // Each page tells what its page device holds, after its set-up.
  std::string probed = job;
  const std::string setup = "%%EndPageSetup\r\n";
  const std::string probe = "(<MediaType=) print currentpagedevice /MediaType get print (>) = flush\r\n";
  for (size_t at = probed.find(setup); at != std::string::npos; at = probed.find(setup, at + 1)) {
    probed.insert(at + setup.size(), probe);
  }
  const ghostscript::Result result = ghostscript::Run(probed, ghostscript::Options());
  ASSERT_TRUE(result.Ok()) << result.output;
  EXPECT_EQ(result.pages.size(), 2u);
  EXPECT_EQ(result.pageReports, (std::vector<std::string>{"%%[Page: 1]%%", "%%[Page: 2]%%", "%%[LastPage]%%"}));
  std::string printed = result.output;
  for (const std::string& name : names) {
    const std::string told = "<MediaType=" + name + ">\n";
    const size_t at = printed.find(told);
    ASSERT_NE(at, std::string::npos) << result.output;
    printed.erase(at, told.size());
  }
  EXPECT_EQ(printed, "%%[Page: 1]%%\n%%[Page: 2]%%\n%%[LastPage]%%\n");
}

class SettingsText : public ChosenJobTest, public ::testing::WithParamInterface<Language> {};

TEST_P(SettingsText, ReachesTheJobAsDataWhateverItHolds) {
  const Language& language = GetParam();
  settingsData_ = language.data;
  // One DEVMODE of plain names, and its job; each value is then written over the plain names.
  const std::string devmode =
      ChosenDevMode({std::string(kFirstType) + "=" + FirstName(kHeld), std::string(kLaterType) + "=" + LaterName(kHeld),
                     std::string(kLiteralPjl) + "=" + PjlComment(kHeld)});
  const std::string plainDevMode = FileBytes(devmode);
  const ProgramRun plainRun = Print(devmode, Script("Plain"), language.data);
  ASSERT_EQ(plainRun.status, 0) << plainRun.stderrText;
  const std::vector<std::string> plainNames = {FirstName(kHeld), LaterName(kHeld)};
  for (const Hostile& hostile : kValues) {
    SCOPED_TRACE(hostile.name);
    const std::string value = Padded(hostile.text);
    { std::ofstream(devmode, std::ios::binary) << plainDevMode; }
    EditBlob(devmode, {{FirstName(kHeld), FirstName(value)},
                       {LaterName(kHeld), LaterName(value)},
                       {PjlComment(kHeld), PjlComment(value)}});
    const ProgramRun run = Print(devmode, Script(ScriptName(hostile)), language.data);
    ASSERT_EQ(run.status, 0) << run.stderrText;
    const std::string& job = run.output;
    const std::string kept = hostile.kept ? std::string(hostile.kept) : PjlComment(value);
    const std::vector<std::string> names = {FirstName(value), LaterName(value)};
    const bool postscript = std::string(language.name) == "PostScript";
    ExpectJobFrame(job, hostile, kept, postscript ? 0 : names.size() * Count(value, "\x1b%-12345X"));
    if (postscript) {
      ExpectPostScript(job, names, hostile);
      continue;
    }
    // The plain job with the header's literal PJL as this one keeps it and the document's name.
    std::string plain = plainRun.output;
    const size_t comment = plain.find(PjlComment(kHeld));
    ASSERT_NE(comment, std::string::npos);
    plain.replace(comment, PjlComment(kHeld).size(), kept);
    for (const char* line : {"@PJL JOB NAME=\"", "@PJL EOJ NAME=\""}) {
      const size_t at = plain.find(std::string(line) + "Plain\"");
      ASSERT_NE(at, std::string::npos);
      plain.replace(at + std::strlen(line), 5, hostile.jobName);
    }
    if (std::string(language.name) == "PCL 5e") {
      ExpectPcl5e(job, plain, names, plainNames);
    } else {
      ExpectPclXl(job, plain, names, plainNames);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, SettingsText, ::testing::ValuesIn(kLanguages),
                         [](const ::testing::TestParamInfo<Language>& info) {
                           std::string name;
                           for (const char* c = info.param.name; *c; ++c) {
                             if (*c != ' ') name += *c;
                           }
                           return name;
                         });

}  // namespace
