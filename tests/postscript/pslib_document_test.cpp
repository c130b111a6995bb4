// The document structure: header, page set-up, page trailer and trailer.  Expected bytes are
// written by hand; the procset and error-handler bodies come from their tables.
#include "engine/postscript/pslib_document.h"

#include "engine/postscript/pslib_page_device.h"
#include "engine/postscript/pslib_procset.h"
#include "tests/postscript/ps_rig.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Writes document headers, page set-ups and trailers through a writer into a text sink and
// compares the result with the expected bytes. Options are set on the writer first; each call then
// writes its part of the document and updates the writer's counts and flags. Header, pages and
// trailer depend on one another through that state: the trailer reports the pages counted, the box
// gathered from their sizes and the resources written, and closes the procsets still open. Most
// tests therefore check the writer's fields as well as the text.
std::string TextOf(const PsText& text) { return std::string(reinterpret_cast<const char*>(text.bytes), text.length); }

// The lines between the title and the first resource, the same for every header compared in full.
// Values marked (atend) are left to the trailer, which has to supply each of them.
const std::string kComments =
    "%%Creator: QX/Brindle PS2 Driver\r\n"
    "%%BoundingBox: (atend)\r\n"
    "%%Pages: (atend)\r\n"
    "%%PageOrder: Special\r\n"
    "%%DocumentNeededResources: (atend)\r\n"
    "%%DocumentSuppliedResources: (atend)\r\n"
    "%%DocumentData: Clean8Bit\r\n"
    "%%LanguageLevel: 2\r\n"
    "%%EndComments\r\n"
    "\r\n"
    "%%BeginProlog\r\n";

// The bracket leaves a mark, stopped catches an error inside the braces, and cleartomark removes
// whatever is left on the stack, so a failure here does not end the job. An interpreter without
// languagelevel counts as level 1. There is no line end after cleartomark: the next block follows
// directly, and its "[" separates the two.
const std::string kLevelCheck =
    "[{\r\n/languagelevel where{pop languagelevel}{1}ifelse 1 eq{(Error: This job will only "
    "work on a level 2 PostScript compatible printer) show}if\r\n} stopped cleartomark";

// Each test gets a new writer and sink. The sink is declared before the writer that points to it,
// so it is built first and destroyed last.
class PslibDocumentTest : public ::testing::Test {
 protected:
  // Returns the text written since the last call. It flushes first, so that bytes still held by
  // the writer are included, and then empties the sink. Some tests call it only to discard output
  // that they do not compare.
  std::string Take() {
    PslibFlush(writer_);
    std::string all = sink_.text;
    sink_.text.clear();
    return all;
  }
  // What follows "%!PS-Adobe-3.0": the two rights lines up to the title line.
  static std::string TitleOf(const std::string& header) {
    // Nine is the length of "%%Title: ". The end is the first line end after it, so a line break
    // let through from the title would cut the result short and fail the comparison.
    size_t start = header.find("%%Title: ");
    size_t end = header.find("\r\n", start);
    return header.substr(start + 9, end - start - 9);
  }

  psrig::StringSink sink_;
  PslibWriter writer_{&sink_};
};

TEST_F(PslibDocumentTest, HeaderWithErrorHandlerAnd8BitMode) {
  writer_.eightBitMode = true;
  writer_.errorHandler = true;
  writer_.levelCheckPending = true;
  // Values left over from before: the header must set the count back to 0 and clear the pending
  // level check, as tested at the end.
  writer_.pageCount = 7;
  PslibSetResolution(writer_, 600, 600);
  PslibSetHalftone(writer_, true);
  PslibWriteDocumentHeader(writer_, true);
  std::string header = Take();

  const std::string start = std::string("\x04\x01\x4D", 3) + "%!PS-Adobe-3.0\r\n%%Copyright: ";
  ASSERT_EQ(header.compare(0, start.size(), start), 0);
  size_t second = header.find("\r\n%%Copyright: ", start.size());
  ASSERT_NE(second, std::string::npos);
  size_t title = header.find("\r\n", second + 2) + 2;
  // The writer has no title, so the default one appears. The order matters in the set-up: both
  // procsets are defined in the prolog before "begin" opens them, and the 600 in the rendering and
  // halftone names agrees with the resolution set above.
  const std::string expected = "%%Title: Untitled Document\r\n" + kComments +
                               "%%BeginResource: file QX_PS_ErrorHandler 1.0 0\r\n" + TextOf(kPsErrorHandlerText) +
                               "%%EndResource\r\n"
                               "%%BeginResource: procset QX_Standard_Proc 1.0 0\r\n/QX_Standard_Proc " +
                               TextOf(kPsStandardProcSetText) +
                               "%%EndResource\r\n"
                               "%%BeginResource: procset MS_Win35_Proc 3 1\r\n/MS_Win35_Proc " +
                               TextOf(kPsWin35ProcSetText) +
                               "%%EndResource\r\n"
                               "%%EndProlog\r\n"
                               "\r\n"
                               "%%BeginSetup\r\n"
                               "<</ProcessColorModel /DeviceGray>> setpagedevice\r\n" +
                               kLevelCheck +
                               "[{\r\n<</HWResolution [600 600]\r\n>> setpagedevice\r\n} stopped cleartomark\r\n"
                               "[{\r\n"
                               "<</PostRenderingEnhance false\r\n"
                               "/Install\r\n"
                               "{\r\n"
                               "/DefaultColorRendering600 /ColorRendering findresource setcolorrendering\r\n"
                               "/DefaultHalftone600 /Halftone findresource sethalftone\r\n"
                               "{} settransfer false setstrokeadjust\r\n"
                               "}\r\n"
                               ">> setpagedevice\r\n"
                               "} stopped cleartomark\r\n"
                               "106.0 45.0 currentscreen exch pop exch pop setscreen\r\n"
                               "QX_Standard_Proc begin\r\n"
                               "MS_Win35_Proc begin\r\n"
                               "/pagegstatesave gstate def\r\n"
                               "%%EndSetup\r\n";
  EXPECT_EQ(header.substr(title), expected);
  EXPECT_EQ(writer_.pageCount, 0);
  EXPECT_FALSE(writer_.levelCheckPending);
  EXPECT_FALSE(writer_.pageDevicePending);
  // One bit for each procset, so 3 means that both were written. The depth of 2 counts the two
  // "begin" lines, which stay open until the trailer.
  EXPECT_EQ(writer_.procSetsSent, 3u);
  EXPECT_EQ(writer_.openDepth, 2);
}

TEST_F(PslibDocumentTest, PlainHeaderWithSetUpStringsAndCmyk) {
  writer_.title = "Quarterly report";
  writer_.cmyk = true;
  writer_.setupString1Pending = true;
  // The first string is written because its pending flag is set. The second has text but no flag
  // set for it here, and the text alone does not bring it into the output.
  writer_.setupString1 = "<< /CMYKInkSet 0 >> setpagedevice";
  writer_.setupString2 = "never written";
  // A procset sent before the header is not defined a second time, yet the set-up still opens
  // both. The Take that follows drops its text, so that the sink holds only the header.
  ASSERT_EQ(PslibWriteProcSet(writer_, kPslibStandardProcSet), kStatusOk);  // sent already
  Take();
  PslibWriteDocumentHeader(writer_, false);
  std::string header = Take();
  ASSERT_EQ(header.compare(0, 16, "%!PS-Adobe-3.0\r\n"), 0);
  EXPECT_EQ(TitleOf(header), "Quarterly report");
  size_t prolog = header.find("%%BeginProlog\r\n");
  ASSERT_NE(prolog, std::string::npos);
  EXPECT_EQ(header.substr(prolog),
            "%%BeginProlog\r\n"
            "%%BeginResource: procset MS_Win35_Proc 3 1\r\n/MS_Win35_Proc " +
                TextOf(kPsWin35ProcSetText) +
                "%%EndResource\r\n"
                "%%EndProlog\r\n"
                "\r\n"
                "%%BeginSetup\r\n"
                "<< /CMYKInkSet 0 >> setpagedevice\r\n"
                "<</ProcessColorModel /DeviceCMYK>> setpagedevice\r\n"
                "QX_Standard_Proc begin\r\n"
                "MS_Win35_Proc begin\r\n"
                "/pagegstatesave gstate def\r\n"
                "%%EndSetup\r\n");
  // The header leaves this flag set, unlike the level check flag, which it clears.
  EXPECT_TRUE(writer_.setupString1Pending);
}

TEST_F(PslibDocumentTest, TitleIsOneCommentLine) {
  struct Case {
    std::string title;
    std::string line;
  };
  // Each byte below 0x20 becomes one blank, so "\r\n" gives two; 0x7F and 0xE9 pass unchanged. A
  // line end left in place would finish the comment, and the rest of the title would run as
  // PostScript. The text is cut at 200 characters: 199 "T" and two line feeds give 199 "T" and one
  // blank. Strings holding a zero byte need their length stated.
  const Case cases[] = {
      {"", "Untitled Document"},
      {"a\r\nerasepage showpage\n%", "a  erasepage showpage %"},
      {std::string("x\0y\x1F\x7F\xE9", 6), std::string("x y \x7F\xE9", 6)},
      {std::string(250, 'T'), std::string(200, 'T')},
      {std::string(199, 'T') + "\n\n", std::string(199, 'T') + " "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // One writer serves all the cases, and each header marks procsets as sent and opens them, so
    // it is reset before the next.
    writer_.Reset();
    writer_.title = RWCString(c.title);
    PslibWriteDocumentHeader(writer_, false);
    std::string header = Take();
    EXPECT_EQ(TitleOf(header), c.line);
    EXPECT_NE(header.find("\r\n%%Creator: "), std::string::npos);
  }
}

TEST_F(PslibDocumentTest, PageSetupsAndTrailers) {
  // With nothing pending, the page set-up has no device block. The set-up advances the page count,
  // and the page trailer uses the same number.
  PslibWritePageSetup(writer_);
  PslibWritePageTrailer(writer_);
  EXPECT_EQ(Take(),
            "%%Page: 1 1\r\n%%BeginPageSetup\r\ngsave\r\n/MOVE 1 def\r\n%%EndPageSetup\r\n"
            "AS\r\ngrestore\r\n(%%[Page: 1]%%) =\r\n%%PageTrailer\r\n");

  PslibSetCopies(writer_, 4);
  writer_.negative = true;
  writer_.pageSnippetsPending = true;
  const char* snippets[] = {"c0", "h0", "c1", "h1", "c2", "h2"};
  for (int i = 0; i < 6; ++i) writer_.pageSnippets[i] = snippets[i];
  PslibWritePageSetup(writer_);
  PslibWritePageTrailer(writer_);
  // The copies are set before gsave, because the grestore in the page trailer would bring back the
  // earlier device. The six snippets follow inside it, in index order. The negative transfer turns
  // 0.25 into 0.75, and erasepage after it paints white through that transfer, so the page starts
  // out black.
  EXPECT_EQ(Take(),
            "%%Page: 2 2\r\n%%BeginPageSetup\r\n"
            "[{\r\n<</NumCopies 4\r\n>> setpagedevice\r\n} stopped cleartomark\r\n"
            "gsave\r\nc0\r\nh0\r\nc1\r\nh1\r\nc2\r\nh2\r\n"
            "{1 exch sub} settransfer erasepage\r\n"
            "/MOVE 1 def\r\n%%EndPageSetup\r\n"
            "AS\r\ngrestore\r\n(%%[Page: 2]%%) =\r\n%%PageTrailer\r\n");
  EXPECT_FALSE(writer_.pageDevicePending);
}

TEST_F(PslibDocumentTest, TrailerWithHandlerAndBothProcSetsOpen) {
  writer_.errorHandler = true;
  PslibWriteDocumentHeader(writer_, false);
  // A Letter page, then a landscape A4 page: the box holds both.
  writer_.features.pageWidth = 612;
  // The size has to be set before the page set-up, which takes it into the box. Width and height
  // grow separately: the larger of 612 and 842, and of 792 and 595, give 842 by 792, a size that
  // neither page has.
  writer_.features.pageHeight = 792;
  PslibWritePageSetup(writer_);
  writer_.features.pageWidth = 842;
  writer_.features.pageHeight = 595;
  PslibWritePageSetup(writer_);
  Take();
  PslibWriteTrailer(writer_, true);
  // Here the values promised with (atend) appear. One "end" is written for each open procset, and
  // the true argument adds the closing 0x04 after the last line.
  EXPECT_EQ(Take(),
            "%%Trailer\r\n"
            "%%BoundingBox: 0 0 842 792\r\n"
            "%%DocumentNeededResources:\r\n"
            "%%DocumentSuppliedResources:\r\n"
            "%%+ file QX_PS_ErrorHandler 1.0 0\r\n"
            "%%+ procset QX_Standard_Proc 1.0 0\r\n"
            "%%+ procset MS_Win35_Proc 3 1\r\n"
            "end\r\n"
            "end\r\n"
            "%%Pages: 2\r\n"
            "(%%[LastPage]%%) =\r\n"
            "%%EOF\r\n"
            "\x04");
  EXPECT_EQ(writer_.openDepth, 0);
  EXPECT_EQ(writer_.procSetsOpen, 0u);
}

TEST_F(PslibDocumentTest, TrailerListsOnlyTheProcSetsWritten) {
  // Only one procset is written and opened, without a header, so the list has one entry and there
  // is one "end". With no page set up, the box and the page count stay at zero.
  ASSERT_EQ(PslibWriteProcSet(writer_, kPslibWin35ProcSet), kStatusOk);
  ASSERT_EQ(PslibBeginProcSet(writer_, kPslibWin35ProcSet), kStatusOk);
  Take();
  PslibWriteTrailer(writer_, false);
  EXPECT_EQ(Take(),
            "%%Trailer\r\n"
            "%%BoundingBox: 0 0 0 0\r\n"
            "%%DocumentNeededResources:\r\n"
            "%%DocumentSuppliedResources:\r\n"
            "%%+ procset MS_Win35_Proc 3 1\r\n"
            "end\r\n"
            "%%Pages: 0\r\n"
            "(%%[LastPage]%%) =\r\n"
            "%%EOF\r\n");
}

}  // namespace
