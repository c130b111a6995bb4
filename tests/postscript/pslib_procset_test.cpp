// Procset resources by bytes: the framing, the sent and open bookkeeping, index 2 and the
// names.  Expected bytes are written by hand.
#include "engine/postscript/pslib_procset.h"

#include "tests/support/postscript_sink.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The length comes from the PsText itself, so the copy does not depend on a terminating zero.
std::string Body(const PsText& text) { return std::string(reinterpret_cast<const char*>(text.bytes), text.length); }

// This fixture keeps one writer and its sink for each test. The procset calls write into the
// writer's buffer and mark in it which procsets were sent and which are open; Take flushes and
// empties the text, but those marks stay, so later calls in a test build on earlier ones.
class PslibProcSetTest : public ::testing::Test {
 protected:
  std::string Take() {
    PslibFlush(writer_);
    std::string text = sink_.text;
    sink_.text.clear();
    return text;
  }

  PostScriptSink sink_;
  PslibWriter writer_{&sink_};
};

TEST_F(PslibProcSetTest, BodiesBeginAndEndAsTheirResourcesNeed) {
  std::string standard = Body(kPsStandardProcSetText);
  // A search with rfind at position 0 is a test for the start of the text. This body follows
  // "/QX_Standard_Proc " in the resource: dup keeps the new dictionary on the stack while begin
  // fills it, and the closing "end def" binds it to that name.
  EXPECT_EQ(standard.rfind("200 dict dup begin\r\n", 0), 0u);
  ASSERT_GE(standard.size(), 11u);
  EXPECT_EQ(standard.substr(standard.size() - 11), "\r\nend def\r\n");
  std::string win35 = Body(kPsWin35ProcSetText);
  // The second body is built the other way round: it defines its dictionary first, opens it by
  // name and needs just an end.
  EXPECT_EQ(win35.rfind("94 dict def MS_Win35_Proc begin\r\n", 0), 0u);
  EXPECT_EQ(win35.substr(win35.size() - 7), "\r\nend\r\n");
  // Every line ends with CR LF, and the texts are plain ASCII.
  for (const std::string& text : {standard, win35, Body(kPsErrorHandlerText)}) {
    for (size_t i = 0; i < text.size(); ++i) {
      unsigned char c = static_cast<unsigned char>(text[i]);
      // Tabs fail here too: apart from CR and LF only 0x20 to 0x7E pass. The two checks that
      // follow make a lone CR or a lone LF fail.
      EXPECT_TRUE(c == '\r' || c == '\n' || (c >= 0x20 && c < 0x7F)) << i;
      if (c == '\n') {
        EXPECT_EQ(text[i - 1], '\r') << i;
      }
      if (c == '\r') {
        EXPECT_EQ(text[i + 1], '\n') << i;
      }
    }
    EXPECT_EQ(text.find("%%"), std::string::npos) << "a DSC comment inside a resource";
  }
}

TEST_F(PslibProcSetTest, ResourceFraming) {
  ASSERT_EQ(PslibWriteProcSet(writer_, 0), kStatusOk);
  EXPECT_EQ(Take(), "%%BeginResource: procset QX_Standard_Proc 1.0 0\r\n/QX_Standard_Proc " +
                        Body(kPsStandardProcSetText) + "%%EndResource\r\n");
  ASSERT_EQ(PslibWriteProcSet(writer_, 1), kStatusOk);
  EXPECT_EQ(Take(), "%%BeginResource: procset MS_Win35_Proc 3 1\r\n/MS_Win35_Proc " + Body(kPsWin35ProcSetText) +
                        "%%EndResource\r\n");
  // Bit 0 stands for index 0 and bit 1 for index 1, so both together give 3. Writing a procset
  // does not open it: there is no begin after either resource.
  EXPECT_EQ(writer_.procSetsSent, 3u);
  // The standard body ends its last line: the end comment starts a line of its own, where a DSC
  // reader looks for it.
  ASSERT_EQ(PslibWriteProcSet(writer_, 2), kStatusOk);
  std::string again = Take();
  EXPECT_NE(again.find("\r\nend def\r\n%%EndResource\r\n"), std::string::npos);
  EXPECT_EQ(again.rfind("%%BeginResource: procset QX_Standard_Proc 1.0 0\r\n", 0), 0u);
}

TEST_F(PslibProcSetTest, BeginningTwiceSendsAndOpensOnce) {
  ASSERT_EQ(PslibBeginProcSet(writer_, 0), kStatusOk);
  // The second call succeeds and writes nothing. A second begin would push the dictionary again,
  // and one end would then no longer close it.
  ASSERT_EQ(PslibBeginProcSet(writer_, 0), kStatusOk);
  std::string text = Take();
  std::string resource = "%%BeginResource: procset QX_Standard_Proc 1.0 0\r\n/QX_Standard_Proc " +
                         Body(kPsStandardProcSetText) + "%%EndResource\r\n";
  EXPECT_EQ(text, resource + "QX_Standard_Proc begin\r\n");
  EXPECT_EQ(writer_.procSetsOpen, 1u);
  EXPECT_EQ(writer_.openDepth, 1);
}

TEST_F(PslibProcSetTest, OnlyTheInnermostProcSetEnds) {
  ASSERT_EQ(PslibBeginProcSet(writer_, 0), kStatusOk);
  ASSERT_EQ(PslibBeginProcSet(writer_, 1), kStatusOk);
  Take();
  // PostScript's end pops whatever dictionary is on top, so ending index 0 now would close the
  // inner procset instead. The call leaves everything open and still returns kStatusOk.
  ASSERT_EQ(PslibEndProcSet(writer_, 0), kStatusOk);
  EXPECT_EQ(Take(), "");
  EXPECT_EQ(writer_.procSetsOpen, 3u);
  ASSERT_EQ(PslibEndProcSet(writer_, 1), kStatusOk);
  ASSERT_EQ(PslibEndProcSet(writer_, 0), kStatusOk);
  ASSERT_EQ(PslibEndProcSet(writer_, 0), kStatusOk);  // no longer open
  // The inner procset had to go first; the third call finds index 0 closed and adds no end.
  EXPECT_EQ(Take(), "end\r\nend\r\n");
  EXPECT_EQ(writer_.procSetsOpen, 0u);
  EXPECT_EQ(writer_.openDepth, 0);
  // Opened again later in the job: no second resource.
  ASSERT_EQ(PslibBeginProcSet(writer_, 1), kStatusOk);
  EXPECT_EQ(Take(), "MS_Win35_Proc begin\r\n");
}

TEST_F(PslibProcSetTest, IndexTwoIsTheStandardProcSetSentAgain) {
  ASSERT_EQ(PslibWriteProcSet(writer_, 0), kStatusOk);
  Take();
  ASSERT_EQ(PslibWriteProcSet(writer_, 0), kStatusOk);
  EXPECT_EQ(Take(), "");
  // Index 2 ignores that the standard procset was sent already, but keeps its books under index 0:
  // sent and open both read 1, with no bit for index 2. That is why ending index 0 closes it.
  ASSERT_EQ(PslibBeginProcSet(writer_, 2), kStatusOk);
  std::string text = Take();
  EXPECT_EQ(text.rfind("%%BeginResource: procset QX_Standard_Proc 1.0 0\r\n", 0), 0u);
  // The last 24 characters are the 16 of the name, a blank, begin and CR LF.
  EXPECT_EQ(text.substr(text.size() - 24), "QX_Standard_Proc begin\r\n");
  EXPECT_EQ(writer_.procSetsSent, 1u);
  EXPECT_EQ(writer_.procSetsOpen, 1u);
  ASSERT_EQ(PslibEndProcSet(writer_, 0), kStatusOk);
  EXPECT_EQ(Take(), "end\r\n");
}

TEST_F(PslibProcSetTest, NamesAndIndicesBeyondTheTable) {
  struct Case {
    int32_t index;
    GStatus status;
    const char* name;
  };
  const Case cases[] = {{0, kStatusOk, "QX_Standard_Proc"},
                        {1, kStatusOk, "MS_Win35_Proc"},
                        {2, kStatusOk, "QX_Standard_Proc"},
                        {3, kPslibBadProcSet, ""},
                        {-1, kPslibBadProcSet, ""}};
  for (const Case& c : cases) {
    // The old text shows that a bad index empties the name as well as returning the error.
    RWCString name = "stale";
    EXPECT_EQ(PslibGetProcSetName(c.index, &name), c.status) << c.index;
    EXPECT_EQ(name.std(), c.name) << c.index;
  }
  EXPECT_EQ(PslibWriteProcSet(writer_, 3), kPslibBadProcSet);
  EXPECT_EQ(PslibBeginProcSet(writer_, 3), kPslibBadProcSet);
  EXPECT_EQ(PslibEndProcSet(writer_, -1), kPslibBadProcSet);
  EXPECT_EQ(Take(), "");
  // A bad index is refused before anything is written or marked as sent.
  EXPECT_EQ(writer_.procSetsSent, 0u);
}

TEST_F(PslibProcSetTest, NoOperatorAndDataLength) {
  PslibNoOperator(writer_);
  // The length of 3 is needed because a string built from the literal alone would end at its
  // leading zero byte.
  EXPECT_EQ(Take(), std::string("\0\r\n", 3));
  PslibSetDataLength(writer_, 4096);
  EXPECT_EQ(writer_.imageDataLength, 4096);
}

}  // namespace
