// The PJL job header and trailer, written by hand from the writer's table.
#include "engine/core/attribute_keys.h"
#include "engine/core/error_command.h"
#include "engine/core/media.h"
#include "engine/core/pjl_text.h"
#include "engine/services/error_report.h"
#include "os/win32k/eng_code_page.h"
#include "tests/core/test_peripheral.h"
#include "tests/support/pjl_testing.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace {

struct Setting {
  int32_t key;
  int16_t value;
  const char* text;  // a string attribute when not null
};

class PjlHeader : public PjlFixture {
 protected:
  // Runs one document through a writer whose document state holds the settings.
  std::string Run(const std::vector<Setting>& settings, GConfiguration* configuration = nullptr,
                  const char16_t* documentName = u"Doc", std::string* trailer = nullptr) {
    GPJL writer(RWCString("PJL"), nullptr, configuration, keys::peripherals::kPjlWriter);
    GState* document = writer.GetStateFor(keys::peripheral::kDocumentState);
    for (const Setting& s : settings) {
      if (s.text) {
        document->AddChild(new GStringAttribute(s.text, s.key));
      } else {
        document->AddChild(new GValueAttribute(s.value, s.key));
      }
    }
    if (extra_) extra_(writer);
    GCountedHandle start(new GDocumentStart(RWWString(documentName), RWWString(u"LPT1:"), nullptr));
    static_cast<GDocumentStart*>(start.Get())->SetChannel(channel_.get());
    GCountedHandle answer(writer.ProcessCommand(static_cast<GCommand*>(start.Get())));
    EXPECT_EQ(answer.Get(), start.Get());
    std::string header = channel_->Bytes();
    channel_->ClearBytes();
    GCountedHandle end(new GDocumentEnd);
    GCountedHandle endAnswer(writer.ProcessCommand(static_cast<GCommand*>(end.Get())));
    EXPECT_EQ(endAnswer.Get(), end.Get());
    if (trailer) *trailer = channel_->Bytes();
    channel_->ClearBytes();
    return header;
  }

  std::function<void(GPJL&)> extra_;
};

std::string set(const std::string& line) { return "@PJL SET " + line + "\r\n"; }

TEST_F(PjlHeader, SmallestJobHeaderAndTrailer) {
  std::string trailer;
  std::string header = Run({}, nullptr, u"Doc", &trailer);
  EXPECT_EQ(header,
            std::string(PjlUel()) + PjlJobLine("Doc") + PjlNoContext() + PjlClockLine() + set("RESOLUTION=600"));
  EXPECT_EQ(trailer, std::string(PjlUel()) + "@PJL EOJ NAME=\"Doc\"\r\n" + PjlUel());
}

// Each case: settings, and the text they add after the clock line (and before the resolution
// line) of the smallest header.
struct RowCase {
  const char* name;
  std::vector<Setting> settings;
  std::string added;
};

TEST_F(PjlHeader, RowsInTableOrder) {
  const std::vector<RowCase> cases = {
      {"copies 1", {{247, 1, nullptr}}, ""},
      {"copies 3", {{247, 3, nullptr}}, set("QTY=3")},
      {"ready message", {{800, 0, "Hello"}}, "@PJL RDYMSG DISPLAY = \"Hello\"\r\n"},
      {"operator message", {{800, 0, "Hi"}, {801, 1, nullptr}}, "@PJL OPMSG DISPLAY = \"Hi\"\r\n"},
      {"literal PJL, its line ended, then smoothing",
       {{240, 0, "@PJL SET X=1"}, {250, 2, nullptr}},
       set("X=1") + set("VELMAR=MEDIUM")},
      {"duplex short edge", {{253, 1, nullptr}}, set("DUPLEX=ON") + set("BINDING=SHORTEDGE")},
      {"duplex long edge and back side",
       {{253, 2, nullptr}, {245, 1, nullptr}},
       set("DUPLEX=ON") + set("BINDING=LONGEDGE") + set("PRINTONBACKSIDE=ON")},
      {"duplex off", {{253, 0, nullptr}}, set("DUPLEX=OFF")},
      {"date templates, last first", {{596, 0, "x@A #Y@B"}}, set("B") + set("A 2026")},
      {"date offset", {{596, 0, "@#D.#MO #H:#MN:#S #G@"}}, set("04.03 05:06:07 +01:30")},
      {"cleaning and toner saving", {{703, 0, nullptr}, {252, 1, nullptr}}, set("CLEANING=OFF") + set("SPARNIX=ON")},
      {"toner saving other", {{252, 5, nullptr}}, ""},
      {"face-up processing with booklet and staples",
       {{248, 11, nullptr}, {982, 1, nullptr}, {278, 1, nullptr}, {289, 8, nullptr}},
       set("PROCESSING=OUTPUT") + set("PROCESSINGTYPE=FACE_UP") + set("PROCESSINGOPTION=FACE_UP") +
           set("PROCESSINGTYPE=BOOKLET_MAKER") + set("PROCESSINGOPTION=BOOKLET_MAKER") +
           set("PROCESSINGTYPE=STAPLING") + set("PROCESSINGOPTION=ONE_STAPLE") + set("PROCESSINGBOUNDARY=RPLK")},
      {"bin 13 and stapling off with option 7",
       {{248, 13, nullptr}, {278, 0, nullptr}, {289, 7, nullptr}},
       set("OUTBIN=OPTIONALOUTBIN2") + set("FINISH=NONE")},
      {"bin 0", {{248, 0, nullptr}}, set("OUTBIN=OPTIONALOUTBIN-11")},
      {"bin 3 without optional output unit", {{248, 3, nullptr}}, set("OUTBIN=OPTIONALOUTBIN7")},
      {"upper bin, two staples",
       {{248, 1, nullptr}, {278, 1, nullptr}, {289, 3, nullptr}},
       set("OUTBIN=UPPER") + set("FINISH=STAPLE") + set("STAPLEOPTION=TWO")},
      {"stapling off with an option",
       {{278, 0, nullptr}, {289, 2, nullptr}},
       set("FINISH=NONE") + set("STAPLEOPTION=NONE")},
      {"thermal binder",
       {{612, 1, nullptr}},
       set("FINISH=ON") + set("FINISHERTYPE=THERMALBINDER") + set("FINISHEROPTION=REGULARBIND")},
      {"page protection", {{251, 1, nullptr}}, set("PAGEPROTECT=AUTO")},
      {"page protection A4", {{251, 5, nullptr}}, set("PAGEPROTECT=A4")},
      {"page protection other", {{251, 9, nullptr}}, set("PAGEPROTECT=AUTO")},
      {"hold store without private",
       {{287, 3, nullptr}, {282, 0, "Report"}},
       set("HOLD=STORE") + set("USERNAME=\"?\"") + set("JOBNAME=\"Report\"")},
      // A private job stays private: a PJL-safe PIN of any form goes out as it stands, one the
      // header cannot carry goes out empty.
      {"hold private with an unsafe PIN",
       {{287, 4, nullptr}, {284, 0, "12\"3"}, {440, 0, "ann"}},
       set("HOLD=ON") + set("HOLDTYPE=PRIVATE") + set("HOLDKEY=\"\"") + set("USERNAME=\"ann\"") +
           set("JOBNAME=\"Doc\"")},
      {"hold private with a two-digit PIN",
       {{287, 4, nullptr}, {284, 0, "12"}, {440, 0, "ann"}},
       set("HOLD=ON") + set("HOLDTYPE=PRIVATE") + set("HOLDKEY=\"12\"") + set("USERNAME=\"ann\"") +
           set("JOBNAME=\"Doc\"")},
      {"hold private with a PIN of letters",
       {{287, 4, nullptr}, {284, 0, "abcd"}, {440, 0, "ann"}},
       set("HOLD=ON") + set("HOLDTYPE=PRIVATE") + set("HOLDKEY=\"abcd\"") + set("USERNAME=\"ann\"") +
           set("JOBNAME=\"Doc\"")},
      {"stored private job with a PIN led by a space",
       {{287, 3, nullptr}, {290, 1, nullptr}, {284, 0, " 123"}},
       set("HOLD=STORE") + set("HOLDTYPE=PRIVATE") + set("HOLDKEY=\" 123\"") + set("USERNAME=\"?\"") +
           set("JOBNAME=\"Doc\"")},
      {"hold private without a PIN",
       {{287, 4, nullptr}, {440, 0, "ann"}},
       set("HOLD=ON") + set("HOLDTYPE=PRIVATE") + set("HOLDKEY=\"\"") + set("USERNAME=\"ann\"") +
           set("JOBNAME=\"Doc\"")},
      {"hold private with a PIN",
       {{287, 4, nullptr}, {284, 0, "1234"}, {440, 0, "ann"}, {282, 0, "Plans"}},
       set("HOLD=ON") + set("HOLDTYPE=PRIVATE") + set("HOLDKEY=\"1234\"") + set("USERNAME=\"ann\"") +
           set("JOBNAME=\"Plans\"")},
      {"stored private job without a PIN",
       {{287, 3, nullptr}, {290, 1, nullptr}},
       set("HOLD=STORE") + set("HOLDTYPE=PRIVATE") + set("HOLDKEY=\"\"") + set("USERNAME=\"?\"") +
           set("JOBNAME=\"Doc\"")},
      {"stored private job with a PIN",
       {{287, 3, nullptr}, {290, 1, nullptr}, {284, 0, "0042"}},
       set("HOLD=STORE") + set("HOLDTYPE=PRIVATE") + set("HOLDKEY=\"0042\"") + set("USERNAME=\"?\"") +
           set("JOBNAME=\"Doc\"")},
      {"hold public",
       {{287, 1, nullptr}, {440, 0, "bo"}},
       set("HOLD=ON") + set("HOLDTYPE=PUBLIC") + set("USERNAME=\"bo\"") + set("JOBNAME=\"Doc\"")},
      {"hold job name from a DEVMODE with a control byte",
       {{287, 2, nullptr}, {282, 0, "a\x01"}},
       set("HOLD=PROOF") + set("USERNAME=\"?\"") + set("JOBNAME=\"Doc\"")},
      {"hold off", {{287, 7, nullptr}}, set("HOLD=OFF")},
  };
  for (const RowCase& c : cases) {
    std::string header = Run(c.settings);
    std::string expected =
        std::string(PjlUel()) + PjlJobLine("Doc") + PjlNoContext() + PjlClockLine() + c.added + set("RESOLUTION=600");
    EXPECT_EQ(header, expected) << c.name;
  }
}

// A job to be held privately whose PIN the header cannot carry is held private with an empty
// PIN, and the header's writer says so; a PIN of any other form is no reason for a warning.
std::vector<int> reportedIds;
void RecordReport(const ErrorReport& report) { reportedIds.push_back(report.errorId); }

TEST_F(PjlHeader, APrivateJobWithoutAPinTheHeaderCarriesSaysSo) {
  const struct {
    const char* name;
    std::vector<Setting> settings;
    bool warned;
  } cases[] = {
      {"private without a PIN", {{287, 4, nullptr}}, true},
      {"private with an unsafe PIN", {{287, 4, nullptr}, {284, 0, "12\"3"}}, true},
      {"private with a C1 byte in the PIN", {{287, 4, nullptr}, {284, 0, "12\x96"}}, true},
      {"stored private without a PIN", {{287, 3, nullptr}, {290, 1, nullptr}}, true},
      {"private with a five-digit PIN", {{287, 4, nullptr}, {284, 0, "12345"}}, false},
      {"stored private with a PIN led by a space", {{287, 3, nullptr}, {290, 1, nullptr}, {284, 0, " 123"}}, false},
      {"private with a PIN", {{287, 4, nullptr}, {284, 0, "1234"}}, false},
      {"stored without the private flag", {{287, 3, nullptr}}, false},
      {"held publicly", {{287, 1, nullptr}}, false},
  };
  const ErrorObserver previous = SetErrorObserver(&RecordReport);
  for (const auto& c : cases) {
    reportedIds.clear();
    Run(c.settings);
    EXPECT_EQ(reportedIds, c.warned ? std::vector<int>{kErrorPrivateJobWithoutPin} : std::vector<int>{}) << c.name;
  }
  SetErrorObserver(previous);
}

// Without names of its own a held job carries the job's user (the one the accounting lines
// name) and the document's name, so that the user finds it at the printer; names of its own win.
TEST_F(PjlHeader, HeldJobNamesTheJobsUserAndDocument) {
  const std::string account = "@PJL COMMENT \"Username: alice\"\r\n@PJL SET JOBATTR=\"JobAcct1=alice\"\r\n";
  const struct {
    const char* name;
    std::vector<Setting> settings;
    std::string added;
  } cases[] = {
      {"the job's user and document",
       {{287, 1, nullptr}, {975, 0, "alice"}},
       set("HOLD=ON") + set("HOLDTYPE=PUBLIC") + set("USERNAME=\"alice\"") + set("JOBNAME=\"Doc\"")},
      {"the held job's own names",
       {{287, 2, nullptr}, {975, 0, "alice"}, {440, 0, "bo"}, {282, 0, "Plans"}},
       set("HOLD=PROOF") + set("USERNAME=\"bo\"") + set("JOBNAME=\"Plans\"")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Run(c.settings), std::string(PjlUel()) + PjlJobLine("Doc") + PjlNoContext() + account + PjlClockLine() +
                                   c.added + set("RESOLUTION=600"))
        << c.name;
  }
}

// Literal PJL from the settings (a DEVMODE a document brings may carry any text): only whole
// "@PJL" lines that keep the printer in the job's PJL reach the header, each with its line end;
// an ESC (and so a universal exit), a language switch, a line that is not PJL and a control byte
// are each left out, while the safe lines around them stay.
TEST_F(PjlHeader, LiteralPjlKeepsOnlySafePjlLines) {
  const struct {
    const char* name;
    const char* literal;
    std::string added;
  } cases[] = {
      {"plain SET lines", "@PJL SET A=1\r\n@PJL SET B=2\n", set("A=1") + set("B=2")},
      {"a universal exit and PostScript after it",
       "@PJL SET A=1\r\n\x1b%-12345X@PJL ENTER LANGUAGE=POSTSCRIPT\r\n%!PS\r\nerasepage\r\n", set("A=1")},
      {"an ESC inside a PJL line", "@PJL SET A=1\x1b&l2A\r\n@PJL SET B=2\r\n", set("B=2")},
      {"a language switch, in any case", "@PJL ENTER LANGUAGE=PCL\r\n@pjl  enter language=PCL\r\n@PJL SET C=3",
       set("C=3")},
      {"lines without @PJL", "SET A=1\r\n@PJLSET B=2\r\n @PJL SET C=3\r\n@PJL COMMENT \"ok\"\r\n",
       "@PJL COMMENT \"ok\"\r\n"},
      {"a carriage return inside a line", "@PJL SET A=1\r@PJL ENTER LANGUAGE=PCL\n", ""},
      {"a form feed", "@PJL SET A=\f\r\n", ""},
      {"commands that change the printer's defaults",
       "@PJL INITIALIZE\r\n@PJL DEFAULT COPIES=9\r\n@pjl reset\r\n@PJL SET A=1\r\n@PJL FSDELETE NAME=\"0:\\x\"\r\n"
       "@PJL FSINIT VOLUME=\"0:\"\r\n@PJL DMCMD ASCIIHEX=\"00\"\r\n",
       set("A=1")},
      {"commands that end this job or open another",
       "@PJL EOJ\r\n@PJL EOJ NAME=\"x\"\r\n@PJL JOB NAME=\"y\"\r\n@PJL SET B=2\r\n@PJL ENTER LANGUAGE=PCL\r\n",
       set("B=2")},
      {"a command word that is not all letters",
       "@PJL ENTER\xa0LANGUAGE=POSTSCRIPT\r\n@PJL SET\xa0"
       "A=1\r\n@PJL EO\xcaJ\r\n@PJL 1SET A=1\r\n@PJL SET-A=1\r\n"
       "@PJL COMMENT ok\r\n",
       "@PJL COMMENT ok\r\n"},
      {"the lines of this job alone",
       "@PJL SET JOBATTR=\"x\"\r\n@PJL COMMENT \"\xa0Latin-1 \xe9\"\r\n@PJL Set Qty=2\r\n@PJL comment\r\n@PJL\r\n",
       "@PJL SET JOBATTR=\"x\"\r\n@PJL COMMENT \"\xa0Latin-1 \xe9\"\r\n@PJL Set Qty=2\r\n@PJL comment\r\n@PJL\r\n"},
      // Only SET and COMMENT act on this job alone: the file-system queries and uploads, the
      // panel's messages (STMSG waits for a key at the printer), status requests and words no
      // printer knows are each left out.
      {"every other command word",
       "@PJL FSUPLOAD NAME=\"0:\\x\"\r\n@PJL FSQUERY NAME=\"0:\"\r\n@PJL FSDIRLIST NAME=\"0:\"\r\n"
       "@PJL STMSG DISPLAY=\"x\"\r\n@PJL RDYMSG DISPLAY=\"hi\"\r\n@PJL OPMSG DISPLAY=\"x\"\r\n"
       "@PJL INFO STATUS\r\n@PJL USTATUS DEVICE=ON\r\n@PJL SETDEFAULT A=1\r\n@PJL PASSWORD=1\r\n"
       "@PJL PASSWORD 1\r\n@PJL JOBATTR \"y\"\r\n@PJL SET A=1\r\n",
       set("A=1")},
      // A C1 byte (0x80-0x9F) or DEL in a line is a control code to a printer reading ISO 8859-1,
      // whatever it is in the text's own encoding (UTF-8's continuation bytes included).
      {"a C1 byte or DEL",
       "@PJL COMMENT \"\x9b"
       "0m\"\r\n@PJL COMMENT \"\xe5\x8e\x9a\"\r\n@PJL SET A=\x7f\r\n@PJL SET B=\x85\r\n"
       "@PJL SET C=\xa0\r\n",
       set("C=\xa0")},
  };
  for (const auto& c : cases) {
    const std::string header = Run({{240, 0, c.literal}});
    const std::string expected =
        std::string(PjlUel()) + PjlJobLine("Doc") + PjlNoContext() + PjlClockLine() + c.added + set("RESOLUTION=600");
    EXPECT_EQ(header, expected) << c.name;
    EXPECT_EQ(header.find('\x1b', 1), std::string::npos) << c.name;
  }
  EXPECT_TRUE(IsSafeLiteralPjl("@PJL SET A=1\r\n\r\n@PJL\r\n@PJL\tCOMMENT STATUS\n"));
  EXPECT_FALSE(IsSafeLiteralPjl("@PJL SET A=1\r\n@PJL\tINFO STATUS\n"));
  EXPECT_FALSE(IsSafeLiteralPjl("@PJL SET A=1\r\nSET B=2"));
  EXPECT_FALSE(IsSafeLiteralPjl("@PJL Enter Language=PCL"));
  EXPECT_FALSE(IsSafeLiteralPjl("@PJL SET A=1\r\n@PJL INITIALIZE\r\n"));
  EXPECT_FALSE(IsSafeLiteralPjl("@PJL DEFAULT DUPLEX=ON"));
  EXPECT_FALSE(IsSafeLiteralPjl("@PJL EOJ"));
  EXPECT_FALSE(IsSafeLiteralPjl("@PJL ENTER\xa0LANGUAGE=PCL"));
  EXPECT_TRUE(IsSafeLiteralPjl("@PJL SET OUTBINPROCESS=0\r\n@PJL COMMENT x\r\n@PJL SET JOBATTR=\"a\"\r\n"));
}

// The first comment's context is a text a DEVMODE can carry: a quote in it would end the
// comment's string, so such a context goes out empty, with the system; a line end or an ESC,
// which would end the comment and start a command, goes out as '?', as in every PJL string.
TEST_F(PjlHeader, UnsafeContextIsLeftOutOfTheComment) {
  const struct {
    const char* context;
    const char* printed;
  } cases[] = {{"a\"b", ""}, {"a\r\n@PJL INITIALIZE", "a??@PJL INITIALIZE"}, {"\x1b%-12345X", "?%-12345X"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.context);
    EXPECT_EQ(Run({{956, 0, c.context}}), std::string(PjlUel()) + PjlJobLine("Doc") + "@PJL COMMENT \"" + c.printed +
                                              " (WinNT Kernel)\"\r\n" + PjlClockLine() + set("RESOLUTION=600"));
  }
}

// Every PJL string a DEVMODE can fill (the writer's texts from the document settings: the
// context, the panel message of either kind, the date lines, the user, computer and domain
// names, the held job's user, name and PIN, and the literal PJL) x every control byte
// (0x00-0x1F, 0x7F) and C1 byte (0x80-0x9F): none reaches the header raw.  The strings are
// filled together, one byte at a time; beside the header's own line ends and universal exit
// no such byte is there, and no line more than with a plain letter in the byte's place.
TEST_F(PjlHeader, NoControlOrC1ByteFromTheSettingsReachesTheHeader) {
  const auto bad = [](unsigned char byte) { return byte < 0x20 || (byte >= 0x7F && byte <= 0x9F); };
  const auto lines = [](const std::string& text) {
    size_t count = 0;
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) ++count;
    return count;
  };
  for (int byte = 0; byte <= 0x9F; ++byte) {
    if (!bad(static_cast<unsigned char>(byte))) continue;
    SCOPED_TRACE(byte);
    const auto header = [&](char b) {
      const std::string text = std::string("a") + b + "z";
      const std::string pin = std::string("12") + b + "4";
      const std::string literal = "@PJL COMMENT \"" + text + "\"\r\n@PJL SET JOBATTR=\"" + text + "\"\r\n";
      return Run({{956, 0, text.c_str()},
                  {800, 0, text.c_str()},
                  {801, int16_t(byte % 2), nullptr},
                  {596, 0, ("@" + text + " #Y").c_str()},
                  {975, 0, text.c_str()},
                  {1000, 0, text.c_str()},
                  {999, 0, text.c_str()},
                  {287, 4, nullptr},
                  {440, 0, text.c_str()},
                  {282, 0, text.c_str()},
                  {284, 0, pin.c_str()},
                  {240, 0, literal.c_str()}});
    };
    const std::string printed = header(static_cast<char>(byte));
    const std::string plain = header('q');
    // The header starts with the universal exit; every line ends with CR LF.
    ASSERT_EQ(printed.compare(0, 9, PjlUel()), 0);
    std::string body = printed.substr(9);
    for (size_t at = body.find("\r\n"); at != std::string::npos; at = body.find("\r\n", at)) body.erase(at, 2);
    for (char c : body)
      EXPECT_FALSE(bad(static_cast<unsigned char>(c))) << "byte " << int(static_cast<unsigned char>(c));
    EXPECT_LE(lines(printed), lines(plain));
    // The names and messages keep their place, the byte as '?'.
    if (byte != 0) {
      EXPECT_NE(printed.find("@PJL COMMENT \"Username: a?z\"\r\n"), std::string::npos);
      EXPECT_NE(printed.find(std::string(byte % 2 ? "@PJL OPMSG" : "@PJL RDYMSG") + " DISPLAY = \"a?z\"\r\n"),
                std::string::npos);
      EXPECT_NE(printed.find(set("a?z 2026")), std::string::npos);
    }
  }
}

TEST_F(PjlHeader, AccountingCommentsAndContext) {
  std::string header = Run({{956, 0, "Office"}, {975, 0, "ann"}, {1000, 0, "PC1"}, {999, 0, "CORP"}});
  EXPECT_EQ(header, std::string(PjlUel()) + PjlJobLine("Doc") + "@PJL COMMENT \"Office (WinNT Kernel)\"\r\n" +
                        "@PJL COMMENT \"Username: ann\"\r\n" + "@PJL SET JOBATTR=\"JobAcct1=ann\"\r\n" +
                        "@PJL SET JOBATTR=\"JobAcct2=PC1\"\r\n" + "@PJL SET JOBATTR=\"JobAcct3=CORP\"\r\n" +
                        PjlClockLine() + set("RESOLUTION=600"));
}

// Every name of the header follows the job name's rule: the ANSI bytes the UI library sent are
// read in the machine's code page and each character goes out as its printable ISO 8859-1 byte,
// or '?' (a C1 byte such as 1252's en dash 0x96 would garble the line); a double quote empties
// the name.  The held job's user and name take the same rule (a held name that is not PJL-safe
// gives way to the document's name).
TEST_F(PjlHeader, NamesArePrintableLatin1InEveryCodePage) {
  const struct {
    UINT codePage;
    const char* ansi;
    std::string printed;
  } cases[] = {
      {1252, "Entwurf \x96 \xFC", "Entwurf ? \xFC"},
      {1252, "\x80uro\x9F\x81", "?uro??"},
      {1252,
       "a\tb\x01"
       "c\x7F",
       "a?b?c?"},
      {1252, "say \"hi\"", ""},
      {1250,
       "\x8A\xE8"
       "ek",
       "?\xE8"
       "ek"},
      {1251, "\xC8\xE2\xE0\xED \x85", "\xC8\xE2\xE0\xED ?"},
      {1253, "\xC1\xED\xED\xE1 \x80", "\xC1\xED\xED\xE1 ?"},
      {932, "\x93\xFA\x96\x7B \xB1\xB2", "?? \xB1\xB2"},
      {936, "\xD6\xD0\xCE\xC4 li", "?? li"},
      {874, "\xCA\xC1 \x85", "\xCA\xC1 ?"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(EngHostSetCodePages(c.codePage, c.codePage == 1252 ? 437 : c.codePage));
    const std::string header = Run({{975, 0, c.ansi}, {1000, 0, c.ansi}, {999, 0, c.ansi}});
    const std::string accounting =
        "@PJL COMMENT \"Username: " + c.printed + "\"\r\n@PJL SET JOBATTR=\"JobAcct1=" + c.printed +
        "\"\r\n@PJL SET JOBATTR=\"JobAcct2=" + c.printed + "\"\r\n@PJL SET JOBATTR=\"JobAcct3=" + c.printed + "\"\r\n";
    EXPECT_EQ(header, std::string(PjlUel()) + PjlJobLine("Doc") + PjlNoContext() + accounting + PjlClockLine() +
                          set("RESOLUTION=600"))
        << c.codePage << " " << c.printed;
    const std::string held = Run({{287, 2, nullptr}, {440, 0, c.ansi}, {282, 0, c.ansi}});
    const std::string user = c.printed.empty() ? "?" : c.printed;
    // A held job's name from a DEVMODE with a control byte or a quote gives way to the document's.
    const std::string jobName = IsPjlSafe(c.ansi) ? c.printed : "Doc";
    EXPECT_NE(held.find(set("USERNAME=\"" + user + "\"") + set("JOBNAME=\"" + jobName + "\"")), std::string::npos)
        << c.codePage << " " << c.printed;
    EXPECT_EQ(PrintableName(c.ansi), c.printed.empty() ? std::string("say \"hi\"") : c.printed);
  }
  ASSERT_TRUE(EngHostSetCodePages(1252, 437));
}

TEST_F(PjlHeader, UnsafeDocumentNameIsEmptyInBothLines) {
  std::string trailer;
  std::string header = Run({}, nullptr, u"a\"b", &trailer);
  EXPECT_NE(header.find(PjlJobLine("")), std::string::npos);
  EXPECT_NE(trailer.find("@PJL EOJ NAME=\"\"\r\n"), std::string::npos);
}

TEST_F(PjlHeader, ThermalBinderThreeResetsTheSetting) {
  GCountedHandle binder;
  extra_ = [&binder](GPJL& writer) {
    binder =
        GCountedHandle(writer.GetStateFor(keys::peripheral::kDocumentState)->FindByKey(keys::document::kThermalBinder));
  };
  std::string header = Run({{612, 3, nullptr}});
  EXPECT_NE(header.find(set("FINISH=NONE")), std::string::npos);
  ASSERT_NE(DynCast<GValueAttribute>(binder.Get()), nullptr);
  EXPECT_EQ(DynCast<GValueAttribute>(binder.Get())->GetValue(), 0);
}

TEST_F(PjlHeader, ConfigurationLookups) {
  GConfiguration* configuration = new GConfiguration(198);
  configuration->AddChild(Associations(192, {{9, "A4"}, {1, "LETTER"}}));
  configuration->AddChild(Associations(906, {{1, "HIGH"}}));
  configuration->AddChild(Associations(930, {{2, "T1,T2"}}));
  configuration->AddChild(Associations(93, {{31, "STACKER"}}));
  extra_ = [](GPJL& writer) {
    GMedia* a4 = new GMedia("A4", GPoint16{4960, 7014}, GPoint16{4760, 6814}, GPoint16{100, 100}, 0, 9, 600, 600, 259);
    writer.GetStateFor(keys::peripheral::kDocumentState)->AddChild(a4);
  };
  std::string header = Run({{907, 1, nullptr}, {931, 2, nullptr}, {248, 31, nullptr}}, configuration);
  EXPECT_EQ(header, std::string(PjlUel()) + PjlJobLine("Doc") + PjlNoContext() + PjlClockLine() +
                        set("OUTBIN=STACKER") + set("PAPER=A4") + set("T2=HIGH") + set("T1=HIGH") +
                        set("RESOLUTION=600"));
}

TEST_F(PjlHeader, PaperWithoutAnEntryIsCustomAndTemperatureWithoutVariables) {
  GConfiguration* configuration = new GConfiguration(198);
  configuration->AddChild(Associations(192, {{1, "LETTER"}}));
  configuration->AddChild(Associations(906, {{0, "LOW"}}));
  extra_ = [](GPJL& writer) {
    GMedia* custom =
        new GMedia("Custom", GPoint16{100, 100}, GPoint16{90, 90}, GPoint16{5, 5}, 0, 0x4000, 600, 600, 259);
    writer.GetStateFor(keys::peripheral::kDocumentState)->AddChild(custom);
  };
  std::string header = Run({{907, 0, nullptr}}, configuration);
  EXPECT_NE(header.find(set("PAPER=CUSTOM") + set("TRAY1TEMP=LOW")), std::string::npos) << header;
}

TEST_F(PjlHeader, ResolutionDepthExtrasAndLanguage) {
  extra_ = [](GPJL& writer) {
    GState* document = writer.GetStateFor(keys::peripheral::kDocumentState);
    GState* resolution = new GState(249);
    resolution->AddChild(new GValueAttribute(600, keys::resolution::kX));
    resolution->AddChild(new GValueAttribute(1, keys::resolution::kDepth));
    document->AddChild(resolution);
    GAttributeComposite* extra = new GAttributeComposite(keys::document::kPjlLines);
    extra->AddChild(new GStringAttribute("@PJL SET A=1", 1));
    document->AddChild(extra);
    writer.GetCurrentState()->AddChild(new GStringAttribute("PCL", keys::printer::kLanguageName));
  };
  std::string trailer;
  std::string header = Run({{955, 2, nullptr}, {442, 1, nullptr}}, nullptr, u"Doc", &trailer);
  EXPECT_EQ(header, std::string(PjlUel()) + PjlJobLine("Doc") + PjlNoContext() + PjlClockLine() +
                        set("RESOLUTION=600") + set("BITSPERPIXEL=1") + set("EDGETOEDGE=YES") + "@PJL SET A=1\r\n" +
                        "@PJL ENTER LANGUAGE=PCL\r\n");
  EXPECT_EQ(trailer, std::string(PjlUel()) + "@PJL SET A=1\r\n" + "@PJL EOJ NAME=\"Doc\"\r\n" + PjlUel());
}

// The language switch names the printer's language: a name the document or page settings carry
// (a DEVMODE's) neither replaces it nor adds lines after the switch.
TEST_F(PjlHeader, TheLanguageIsThePrintersNotTheDocuments) {
  extra_ = [](GPJL& writer) {
    writer.GetStateFor(keys::peripheral::kPageState)
        ->AddChild(new GStringAttribute("POSTSCRIPT", keys::printer::kLanguageName));
    writer.GetCurrentState()->AddChild(new GStringAttribute("PCL", keys::printer::kLanguageName));
  };
  const std::string header = Run({{373, 0, "PCL\r\n@PJL INITIALIZE"}});
  EXPECT_EQ(header, std::string(PjlUel()) + PjlJobLine("Doc") + PjlNoContext() + PjlClockLine() +
                        set("RESOLUTION=600") + "@PJL ENTER LANGUAGE=PCL\r\n");
}

TEST_F(PjlHeader, SwitchOffWritesNothing) {
  std::string trailer;
  EXPECT_EQ(Run({{579, 0, nullptr}}, nullptr, u"Doc", &trailer), "");
  EXPECT_EQ(trailer, "");
}

TEST_F(PjlHeader, AbortWritesNothingAndOtherCommandsPass) {
  GPJL writer(RWCString("PJL"), nullptr, nullptr, keys::peripherals::kPjlWriter);
  GCountedHandle abort(new GJobAbort);
  GCountedHandle answer(writer.ProcessCommand(static_cast<GCommand*>(abort.Get())));
  EXPECT_EQ(answer.Get(), abort.Get());
  EXPECT_EQ(channel_->Bytes(), "");
  GCountedHandle noop(new GNoCommand);
  GCountedHandle same(writer.ProcessCommand(static_cast<GCommand*>(noop.Get())));
  EXPECT_EQ(same.Get(), noop.Get());
}

TEST_F(PjlHeader, NoChannelIsError601) {
  GPJL writer(RWCString("PJL"), nullptr, nullptr, keys::peripherals::kPjlWriter);
  GCountedHandle start(new GDocumentStart(RWWString(u"Doc"), RWWString(u"NOWHERE:"), nullptr));
  GCountedHandle answer(writer.ProcessCommand(static_cast<GCommand*>(start.Get())));
  GErrorCommand* error = DynCast<GErrorCommand>(answer.Get());
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->GetCode(), 601);
  EXPECT_EQ(error->GetCommand(), start.Get());
}

TEST_F(PjlHeader, ShortWriteIsAnswered) {
  channel_->SetWriteLimit(10);
  GPJL writer(RWCString("PJL"), nullptr, nullptr, keys::peripherals::kPjlWriter);
  GCountedHandle start(new GDocumentStart(RWWString(u"Doc"), RWWString(u"LPT1:"), nullptr));
  static_cast<GDocumentStart*>(start.Get())->SetChannel(channel_.get());
  GCountedHandle answer(writer.ProcessCommand(static_cast<GCommand*>(start.Get())));
  GErrorCommand* error = DynCast<GErrorCommand>(answer.Get());
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->GetCode(), 5);
  EXPECT_EQ(writer.GetPhase(), kPhaseIdle);
}

// The writer's children see the document's start and end; one that fails them fails the job: at
// the start before anything is written, at the end after the trailer went out.
TEST_F(PjlHeader, AChildsFailureIsTheWritersAnswer) {
  GPJL writer(RWCString("PJL"), nullptr, nullptr, keys::peripherals::kPjlWriter);
  auto* child = new RecordingPeripheral("child");
  writer.AddChild(child);
  auto play = [&](GCommand* command) {
    GCountedHandle held(command);
    GCountedHandle answer(writer.ProcessCommand(command));
    const GErrorCommand* error = DynCast<GErrorCommand>(answer.Get());
    return error ? error->GetCode() : kStatusOk;
  };
  auto start = [&]() {
    GDocumentStart* command = new GDocumentStart(RWWString(u"Doc"), RWWString(u"LPT1:"), nullptr);
    command->SetChannel(channel_.get());
    return command;
  };

  child->answer = kChannelWriteFailed;
  EXPECT_EQ(play(start()), kChannelWriteFailed);
  EXPECT_EQ(channel_->Bytes(), "");

  child->answer = kStatusOk;
  EXPECT_EQ(play(start()), kStatusOk);
  channel_->ClearBytes();
  child->answer = kStatusDiskFull;
  EXPECT_EQ(play(new GDocumentEnd), kStatusDiskFull);
  EXPECT_EQ(channel_->Bytes(), std::string(PjlUel()) + "@PJL EOJ NAME=\"Doc\"\r\n" + PjlUel());
}

// The job's name as the PJL header and the PostScript title give it, through the ANSI code page
// 1252: printable bytes of ISO 8859-1 only, one '?' for each character that has none.
TEST(PjlText, PrintableJobNames) {
  struct Case {
    std::u16string name;
    std::string printed;
  } cases[] = {
      {u"", ""},
      {u"Order 12", "Order 12"},
      {u"Entwurf \u2013 Vertraulich", "Entwurf ? Vertraulich"},  // 1252's 0x96, a C1 control
      {u"K\u00E4rtchen \u00DF\u00FF\u00A0", "K\xE4rtchen \xDF\xFF\xA0"},
      {u"\u20AC5 \u201Cq\u201D", "?5 ?q?"},
      {u"Say \"hi\"", "Say \"hi\""},
      {u"a\r\nb\tc\x7F", "a??b?c?"},
      {u"\u65E5\u672C", "??"},
      {u"\u0427\u0435", "??"},
      {u"x\U0001F600y", "x?y"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PrintableJobName(RWWString(c.name)), c.printed) << c.printed;
  }
}

TEST(PjlText, SafeTextAndOffsets) {
  EXPECT_TRUE(IsPjlSafe("a\tb \xe9"));
  EXPECT_FALSE(IsPjlSafe("a\"b"));
  EXPECT_FALSE(IsPjlSafe("a\rb"));
  EXPECT_TRUE(IsPjlSafe(""));
  EXPECT_EQ(PjlBiasOffset(90), "+01:30");
  EXPECT_EQ(PjlBiasOffset(-330), "-05:30");
  EXPECT_EQ(PjlBiasOffset(0), "-00:00");
  PjlClock clock{2026, 3, 4, 5, 6, 7, 0};
  EXPECT_EQ(PjlDateLines("lead@", clock), "");
}

}  // namespace

namespace {

// The lines of a header or trailer, each without its line end; the universal exits before a
// line are taken off it.
std::vector<std::string> PjlLines(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(start, end - start);
    while (line.compare(0, 9, "\x1b%-12345X") == 0) line.erase(0, 9);
    if (!line.empty()) lines.push_back(line);
    start = end + 2;
  }
  return lines;
}

std::vector<ErrorReport> reports;
void KeepReport(const ErrorReport& report) { reports.push_back(report); }

}  // namespace

// A settings text of any length (a DEVMODE may carry one of thousands of characters) is cut to
// what its line leaves within the 255 bytes of a PJL line, its line end included, and the
// writer names the setting in one warning; a literal or extension line that long is left out.
// Each expected line is the longest one the text can give.
TEST_F(PjlHeader, ALongTextIsCutToItsLineAndNamed) {
  const std::string text(300, 'x');
  const std::string dated = "@" + text;
  const std::string literal = "@PJL SET A=1\r\n@PJL COMMENT " + text + "\r\n@PJL SET B=2\r\n";
  const auto x = [](size_t n) { return std::string(n, 'x'); };
  const struct {
    const char* name;
    std::vector<Setting> settings;
    std::vector<std::string> lines;  // the lines the text gives, in header order
    const char* named;
  } cases[] = {
      {"context",
       {{956, 0, text.c_str()}},
       {"@PJL COMMENT \"" + x(223) + " (WinNT Kernel)\""},
       "job context (362/956)"},
      {"user name",
       {{975, 0, text.c_str()}},
       {"@PJL COMMENT \"Username: " + x(225) + "\"", "@PJL SET JOBATTR=\"JobAcct1=" + x(225) + "\""},
       "user name (362/975)"},
      {"computer name", {{1000, 0, text.c_str()}}, {"@PJL SET JOBATTR=\"JobAcct2=" + x(225) + "\""}, "(362/1000)"},
      {"domain name", {{999, 0, text.c_str()}}, {"@PJL SET JOBATTR=\"JobAcct3=" + x(225) + "\""}, "(362/999)"},
      {"ready message", {{800, 0, text.c_str()}}, {"@PJL RDYMSG DISPLAY = \"" + x(229) + "\""}, "(362/800)"},
      {"operator message",
       {{800, 0, text.c_str()}, {801, 1, nullptr}},
       {"@PJL OPMSG DISPLAY = \"" + x(230) + "\""},
       "panel message (362/800)"},
      {"date line", {{596, 0, dated.c_str()}}, {"@PJL SET " + x(244)}, "(362/596)"},
      {"held job's user",
       {{287, 1, nullptr}, {440, 0, text.c_str()}},
       {"@PJL SET USERNAME=\"" + x(233) + "\""},
       "held job's user name (362/440)"},
      {"held job's name",
       {{287, 1, nullptr}, {282, 0, text.c_str()}},
       {"@PJL SET JOBNAME=\"" + x(234) + "\""},
       "held job's name (362/282)"},
      {"PIN",
       {{287, 4, nullptr}, {284, 0, text.c_str()}},
       {"@PJL SET HOLDKEY=\"" + x(234) + "\""},
       "held job's PIN (362/284)"},
      {"literal line", {{240, 0, literal.c_str()}}, {"@PJL SET A=1", "@PJL SET B=2"}, "literal PJL line (362/240)"},
  };
  const ErrorObserver previous = SetErrorObserver(&KeepReport);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reports.clear();
    const std::string header = Run(c.settings);
    size_t at = 0;
    for (const std::string& line : c.lines) {
      at = header.find("\n" + line + "\r\n", at);
      ASSERT_NE(at, std::string::npos) << line.substr(0, 40) << " in " << header;
    }
    for (const std::string& line : PjlLines(header)) EXPECT_LE(line.size() + 2, 255u) << line.substr(0, 40);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].errorId, kErrorPjlTextCut);
    EXPECT_EQ(reports[0].severity, kSeverityWarning);
    EXPECT_NE(reports[0].detail.find(c.named), std::string::npos) << reports[0].detail;
  }
  // Texts that fit are not cut, and say nothing: 225 characters of a user name fill its line.
  reports.clear();
  const std::string fits = x(225);
  EXPECT_NE(Run({{975, 0, fits.c_str()}}).find("JobAcct1=" + fits + "\"\r\n"), std::string::npos);
  EXPECT_TRUE(reports.empty());
  SetErrorObserver(previous);
  // A literal line fills a PJL line at 253 bytes; one byte more and it is left out whole.
  EXPECT_TRUE(IsSafeLiteralPjlLine("@PJL COMMENT " + x(240)));
  EXPECT_FALSE(IsSafeLiteralPjlLine("@PJL COMMENT " + x(241)));
}

// The document name (which the device cuts at 80 characters before it comes here) is fitted to
// the job line, and the trailer names the job by the same cut name.
TEST_F(PjlHeader, ALongDocumentNameIsTheSameCutNameInBothLines) {
  const std::u16string name(300, u'd');
  std::string trailer;
  const std::string header = Run({}, nullptr, name.c_str(), &trailer);
  EXPECT_EQ(header.compare(0, 9 + 15 + 237 + 3, std::string(PjlUel()) + PjlJobLine(std::string(237, 'd'))), 0);
  EXPECT_NE(trailer.find("@PJL EOJ NAME=\"" + std::string(237, 'd') + "\"\r\n"), std::string::npos) << trailer;
}

// A header of every text at its longest, on the PostScript model's language, goes through
// Ghostscript's reading of the PJL lines and prints its page.  A line longer than what it reads
// after "@PJL " (256 bytes) stops the job there with nothing printed.
TEST_F(PjlHeader, GhostscriptReadsAHeaderOfLongTexts) {
  if (std::system("gs --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no Ghostscript";
  const std::string text(1000, 'y');
  const std::string dated = "@" + text;
  extra_ = [](GPJL& writer) {
    writer.GetCurrentState()->AddChild(new GStringAttribute("POSTSCRIPT", keys::printer::kLanguageName));
  };
  reports.clear();
  const ErrorObserver previous = SetErrorObserver(&KeepReport);
  std::string trailer;
  const std::string header = Run({{956, 0, text.c_str()},
                                  {975, 0, text.c_str()},
                                  {1000, 0, text.c_str()},
                                  {999, 0, text.c_str()},
                                  {800, 0, text.c_str()},
                                  {596, 0, dated.c_str()},
                                  {287, 4, nullptr},
                                  {440, 0, text.c_str()},
                                  {282, 0, text.c_str()},
                                  {284, 0, text.c_str()}},
                                 nullptr, std::u16string(300, u'd').c_str(), &trailer);
  SetErrorObserver(previous);
  EXPECT_EQ(reports.size(), 10u);  // the document name and each of the nine settings, once
  const std::string page = "%!PS\n72 72 moveto 144 144 lineto stroke showpage\n";
  const std::string file = ::testing::TempDir() + "pjl_long_texts.ps";
  {
    std::ofstream out(file, std::ios::binary);
    out << header << page << trailer;
  }
  const std::string command = "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=bbox '" + file + "' 2>&1";
  std::string said;
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char buffer[512];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) said.append(buffer, n);
  const int status = pclose(pipe);
  std::remove(file.c_str());
  EXPECT_EQ(status, 0) << said;
  EXPECT_EQ(said.find("Error"), std::string::npos) << said;
  EXPECT_NE(said.find("%%BoundingBox:"), std::string::npos) << said;
}
