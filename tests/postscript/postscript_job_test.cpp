// The PostScript generator's job: a whole job through the printer and the PJL writer, the job
// values that reach the page-device requests and set-ups, trays, page sizes, page snippets,
// the bitmap-font mode and the dither matrix, application PostScript mode, pass-through and the
// header download, the coordinate spaces, channel failures, the stored form and the kind test.
#include "engine/core/association.h"
#include "engine/core/attribute_composite.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/configuration.h"
#include "engine/core/error_command.h"
#include "engine/core/media.h"
#include "engine/core/page_command.h"
#include "engine/core/pass_through.h"
#include "engine/core/printer.h"
#include "engine/core/string_attribute.h"
#include "engine/core/tintwise_attribute.h"
#include "engine/core/value_attribute.h"
#include "engine/graphics/dither.h"
#include "engine/graphics/transform.h"
#include "engine/postscript/postscript.h"
#include "engine/postscript/procset_text.h"
#include "tests/support/ghostscript.h"
#include "tests/support/pdl_test_device.h"
#include "tests/support/pjl_testing.h"
#include "tests/support/round_trip.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// The length comes from the record, not from a terminating zero, so the expected text holds
// exactly the bytes the procset table declares.
std::string Text(const PsText& text) { return std::string(reinterpret_cast<const char*>(text.bytes), text.length); }

// The header of a job named "Doc" up to the set-up, outside the procset bodies.
std::string HeaderThroughProlog(const std::string& title = "Doc") {
  // The procset bodies come from the same tables the tests link in, so editing a procset does not
  // break the comparison, while the lines around them are literal and must match to the byte.
  // Bounding box, page count and the two resource lists are announced as (atend), which obliges
  // Trailer to supply them.
  return "%!PS-Adobe-3.0\r\n"
         "%%Copyright: Copyright QX Imaging. All rights reserved.\r\n"
         "%%Copyright: Copyright Brindle Print Systems. All rights reserved.\r\n"
         "%%Title: " +
         title +
         "\r\n"
         "%%Creator: QX/Brindle PS2 Driver\r\n"
         "%%BoundingBox: (atend)\r\n%%Pages: (atend)\r\n%%PageOrder: Special\r\n"
         "%%DocumentNeededResources: (atend)\r\n%%DocumentSuppliedResources: (atend)\r\n"
         "%%DocumentData: Clean8Bit\r\n%%LanguageLevel: 2\r\n%%EndComments\r\n\r\n%%BeginProlog\r\n"
         "%%BeginResource: procset QX_Standard_Proc 1.0 0\r\n/QX_Standard_Proc " +
         Text(kPsStandardProcSetText) + "%%EndResource\r\n" +
         "%%BeginResource: procset MS_Win35_Proc 3 1\r\n/MS_Win35_Proc " + Text(kPsWin35ProcSetText) +
         "%%EndResource\r\n%%EndProlog\r\n\r\n%%BeginSetup\r\n";
}

// Both requests of the header are built as a mark, a procedure run by stopped, and cleartomark: an
// error in the procedure is caught and whatever it left on the stack goes with the mark. In the
// last line currentscreen pushes frequency, angle and spot procedure, and the two exch pop pairs
// drop the first two, so setscreen gets 106.0, 45.0 and the procedure already in force.
const std::string kHalftone =
    "[{\r\n<</PostRenderingEnhance false\r\n/Install\r\n{\r\n"
    "/DefaultColorRendering600 /ColorRendering findresource setcolorrendering\r\n"
    "/DefaultHalftone600 /Halftone findresource sethalftone\r\n"
    "{} settransfer false setstrokeadjust\r\n}\r\n>> setpagedevice\r\n} stopped cleartomark\r\n"
    "106.0 45.0 currentscreen exch pop exch pop setscreen\r\n";

// The page-device request of a job that sets none of its values, on a Letter page.
const std::string kDefaultFeatures =
    "[{\r\n<</DeferredMediaSelection true\r\n/HWResolution [600 600]\r\n/PreRenderingEnhance false\r\n"
    "/PageSize [612 792] /ImagingBBox null\r\n/NumCopies 1\r\n/Collate false\r\n/Duplex false\r\n"
    "/PostRenderingEnhance true\r\n/Sparnix false\r\n>> setpagedevice\r\n} stopped cleartomark\r\n";

// Both dictionaries stay open across all pages; the two end lines in Trailer close them again.
const std::string kSetupEnd =
    "QX_Standard_Proc begin\r\nMS_Win35_Proc begin\r\n/pagegstatesave gstate def\r\n%%EndSetup\r\n";

// A request stands before gsave, because setpagedevice resets the graphics state: the state that
// is saved must be the one the new device set-up leaves. The matching grestore is in PageTrailer.
std::string PageSetup(int page, const std::string& features = "") {
  const std::string n = std::to_string(page);
  return "%%Page: " + n + " " + n + "\r\n%%BeginPageSetup\r\n" + features +
         "gsave\r\n/MOVE 1 def\r\n%%EndPageSetup\r\n";
}

// The = operator prints the bracketed text on the interpreter's standard output, which is how the
// Ghostscript runs below learn which pages were reached. The grestore undoes the gsave of
// PageSetup.
std::string PageTrailer(int page) {
  return "AS\r\ngrestore\r\n(%%[Page: " + std::to_string(page) + "]%%) =\r\n%%PageTrailer\r\n";
}

// The bounding box is the Letter page every test here sets up.
std::string Trailer(int pages) {
  // The two end lines match the two begin lines of kSetupEnd, and the page count settles the
  // (atend) of the header, so it has to equal the number of pages the test sent.
  return "%%Trailer\r\n%%BoundingBox: 0 0 612 792\r\n%%DocumentNeededResources:\r\n"
         "%%DocumentSuppliedResources:\r\n%%+ procset QX_Standard_Proc 1.0 0\r\n%%+ procset MS_Win35_Proc 3 1\r\n"
         "end\r\nend\r\n%%Pages: " +
         std::to_string(pages) + "\r\n(%%[LastPage]%%) =\r\n%%EOF\r\n";
}

// 5100 x 6600 dots at 600 dpi are 612 x 792 points. With an offset of 100 dots on each side 4900 x
// 6400 remain printable, and the coordinate tests count on that offset. A null type leaves
// /MediaType out of the request.
GMedia* Letter(const char* type = nullptr) {
  return new GMedia(RWCString("Letter"), GPoint16{5100, 6600}, GPoint16{4900, 6400}, GPoint16{100, 100}, 0, 1, 600, 600,
                    259, 0, nullptr, type);
}

// A4 at 600 dpi: 4960 x 7016 dots are 595.2 x 841.9 points, sent as 595 x 842.
GMedia* A4(int16_t paper = 26) {
  // The paper number decides whether the configuration's size list knows the paper: 26 is in it,
  // while the feeding test passes numbers that are not.
  return new GMedia(RWCString("A4"), GPoint16{4960, 7016}, GPoint16{4760, 6816}, GPoint16{100, 100}, 0, paper, 600, 600,
                    259, 0, nullptr, nullptr);
}

// Builds a lookup from number to text. A job value then picks its line by number: with the lists
// below, a set-up value of 1 yields "(one) pop".
MAssociationList* Entries(int32_t key, std::vector<std::pair<int16_t, const char*>> entries) {
  MAssociationList* list = new MAssociationList(key);
  for (auto& entry : entries)
    list->AddChild(
        new MPersistentAssociation(new GValueAttribute(entry.first, 0), new GStringAttribute(entry.second, 0)));
  return list;
}

// The same lookup with a number as the answer, used for tray positions and known papers.
MAssociationList* Values(int32_t key, std::vector<std::pair<int16_t, int16_t>> entries) {
  MAssociationList* list = new MAssociationList(key);
  for (auto& entry : entries)
    list->AddChild(
        new MPersistentAssociation(new GValueAttribute(entry.first, 0), new GValueAttribute(entry.second, 0)));
  return list;
}

// The thresholds are the same for all matrices, so only the id tells a test which one the
// generator chose. They are static and so stay valid however long a matrix uses them.
GDitherMatrix* Matrix(uint16_t resolution, uint8_t id) {
  static const uint8_t thresholds[4] = {10, 20, 30, 40};
  return new GDitherMatrix(2, 2, thresholds, resolution, resolution, 1, 0, id);
}

// One configuration serves all tests, and the expected strings further down are derived from its
// entries: changing a number or text here changes what several tests must expect.
GConfiguration* MakeConfiguration(int16_t printer958 = 0) {
  GConfiguration* configuration = new GConfiguration(keys::peripheral::kConfiguration);
  // Tray 6 is fed from position 2, 7 is the manual feed, 8 and 9 name no tray of their own.
  configuration->AddChild(Values(keys::generator::kSourceMap, {{6, 2}, {7, 253}, {8, 254}, {9, 255}, {10, 0x104}}));
  // Papers 1 and 26 are the only ones known here; all others count as unknown in the feeding test.
  configuration->AddChild(Values(keys::generator::kPaperSizes, {{1, 0}, {26, 1}}));
  configuration->AddChild(Entries(keys::generator::kPsSetupStrings1, {{1, "(one) pop"}}));
  configuration->AddChild(Entries(keys::generator::kPsSetupStrings2, {{2, "(two) pop"}}));
  // This list has odd numbers only and the next one even numbers only, so a value looked up in the
  // wrong list finds no entry and the snippet test notices.
  configuration->AddChild(Entries(537, {{1, "%cm1"}, {3, "%cm3"}, {5, "%cm5"}, {7, "%cm7"}}));
  configuration->AddChild(Entries(533, {{2, "%ht2"}, {4, "%ht4"}, {6, "%ht6"}, {8, "%ht8"}}));
  // The order matters: 1200 dpi stands last and 600 dpi in the middle, so the fallback to the last
  // matrix cannot be confused with keeping the 600 dpi one.
  MPersistentComposite* matrices = new MPersistentComposite(keys::printer::kDitherMatrices);
  matrices->AddChild(Matrix(300, 1));
  matrices->AddChild(Matrix(600, 2));
  matrices->AddChild(Matrix(1200, 3));
  configuration->AddChild(matrices);
  // Only the bitmap-font test varies this value; there it turns the mode for a job value of 0 from
  // 8 into 1.
  configuration->AddChild(new GValueAttribute(printer958, keys::printer::kPrinterValue958));
  return configuration;
}

// Pairs are written key first, whereas the attribute's constructor takes the value first, hence
// the swap in the loop. The objects in the second list are added by pointer, so callers create new
// ones for each state.
GState* Settings(int32_t key, std::initializer_list<std::pair<int32_t, int16_t>> values,
                 std::vector<MPersistentObject*> more = {}) {
  GState* state = new GState(key);
  for (auto& value : values) state->AddChild(new GValueAttribute(value.second, value.first));
  for (MPersistentObject* object : more) state->AddChild(object);
  return state;
}

// Two separate values under one composite key, so a test can give the axes different resolutions,
// as the stored-form test does with 300 by 1200.
GAttributeComposite* Resolution(int16_t x, int16_t y) {
  GAttributeComposite* item = new GAttributeComposite(keys::document::kResolution);
  item->AddChild(new GValueAttribute(x, keys::resolution::kX));
  item->AddChild(new GValueAttribute(y, keys::resolution::kY));
  return item;
}

// A channel that counts its job calls and can be made to fail its writes.
class CountingChannel : public GMemoryChannel {
 public:
  GStatus StartJob() override {
    ++starts;
    return GMemoryChannel::StartJob();
  }
  GStatus EndJob() override {
    ++ends;
    return GMemoryChannel::EndJob();
  }
  // The call is counted before the failure check, so an unchanged count proves that the generator
  // did not even try to write, and not merely that nothing got through.
  GStatus WriteRaw(const void* bytes, uint32_t count, uint32_t* written) override {
    ++writes;
    if (failWrites) {
      *written = 0;
      // An arbitrary code that the failure tests look for: it must come back unchanged in the
      // generator's error answer.
      return 1234;
    }
    return GMemoryChannel::WriteRaw(bytes, count, written);
  }
  int starts = 0;
  int ends = 0;
  int writes = 0;
  // May be switched in the middle of a job, so that the failure meets precisely the flush a test
  // is about.
  bool failWrites = false;
};

// The font procedures the text and Type 42 downloads will supply, as stand-ins.
const unsigned char kType3[] = "%type3\r\n";
const unsigned char kType42[] = "%type42\r\n";
const unsigned char kMapping[] = "%mapping\r\n";
// The minus one leaves out the terminating zero, which must not reach the output. The six mapping
// entries are sent with the header download in application mode, but not ahead of pass-through
// data.
const PsFontProcedures kFontProcedures{{kType3, sizeof kType3 - 1},
                                       {kType42, sizeof kType42 - 1},
                                       {{kMapping, sizeof kMapping - 1},
                                        {kMapping, sizeof kMapping - 1},
                                        {kMapping, sizeof kMapping - 1},
                                        {kMapping, sizeof kMapping - 1},
                                        {kMapping, sizeof kMapping - 1},
                                        {kMapping, sizeof kMapping - 1}}};

// Runs a generator against an in-memory channel. Make builds the generator, Start opens a document
// on it, and Page and End send the closing commands and return only the bytes those produced.
// Setting generator_ to null before Start asks for a fresh generator; leaving it alone starts
// another document on the same one, which is how tests check what is kept between documents.
class PostScriptJob : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(channel_.Open(RWWString(u"Doc")), kStatusOk); }

  // The tests use the raw pointer, while holder_ has the counted reference that keeps the
  // generator alive. The font procedures are set here, since without them the pass-through and
  // download tests would have no known text to look for.
  GPostScript* Make(int16_t printer958 = 0) {
    generator_ =
        new GPostScript(RWCString("POSTSCRIPT"), nullptr, MakeConfiguration(printer958), keys::peripherals::kGenerator);
    holder_ = GCountedHandle(generator_);
    generator_->SetFontProcedures(&kFontProcedures);
    return generator_;
  }
  // Only an error answer carries a status; any other answer, a null one included, is read as
  // success. The handle keeps the answer alive until its code has been copied out.
  GStatus StatusOf(GCommand* command) {
    GCountedHandle answer(generator_->ProcessCommand(command));
    GErrorCommand* error = DynCast<GErrorCommand>(answer.Get());
    return error ? error->GetCode() : kStatusOk;
  }
  void Start(std::initializer_list<std::pair<int32_t, int16_t>> values = {}, std::vector<MPersistentObject*> more = {},
             GPdlDevice* device = nullptr) {
    // A generator from an earlier Start is kept, so its held mode and matrix carry over into this
    // document.
    if (!generator_) Make();
    GDocumentStart* start = new GDocumentStart(RWWString(u"Doc"), RWWString(u"LPT1:"), device,
                                               Settings(keys::peripheral::kDocumentState, values, more));
    // The channel has to be in the command before it is processed. An ASSERT that fails here ends
    // only Start, not the test that called it.
    start->SetChannel(&channel_);
    ASSERT_EQ(StatusOf(start), kStatusOk);
  }
  // One page; answers what it wrote from its start to its end.
  std::string Page(GState* settings = nullptr) {
    // Clearing first makes the result this page's output alone. On the first page that includes
    // the whole document header, because the generator holds it back until there is something to
    // print.
    channel_.ClearBytes();
    // An empty page state is a real case, not a placeholder: it names no medium, so the one of the
    // page before stays in force.
    EXPECT_EQ(StatusOf(new GPageStart(settings ? settings : new GState(keys::peripheral::kPageState), 0)), kStatusOk);
    EXPECT_EQ(StatusOf(new GPageEnd(new GState(keys::peripheral::kPageState), 0)), kStatusOk);
    // Read straight after the page end without a flush by hand, so the comparisons also require
    // the page end to empty the generator's buffer.
    return channel_.Bytes();
  }
  std::string End() {
    channel_.ClearBytes();
    EXPECT_EQ(StatusOf(new GDocumentEnd), kStatusOk);
    return channel_.Bytes();
  }
  // Returns the first page-device request without its closing "} stopped" line, or an empty string
  // when the page has none. With a header present the search begins at the set-up, so nothing in
  // the procset bodies can match. The halftone block opens with the same characters but comes
  // after the request, so it is not the one found.
  std::string Features(const std::string& page) {
    const size_t setup = page.find("%%BeginSetup\r\n");
    const size_t from = page.find("[{\r\n<<", setup == std::string::npos ? 0 : setup);
    if (from == std::string::npos) return "";
    return page.substr(from, page.find("} stopped", from) - from);
  }

  CountingChannel channel_;
  GPostScript* generator_ = nullptr;
  GCountedHandle holder_;
};

class PostScriptPrinterJob : public PjlFixture {};

// Checks the nesting of the two languages: PJL opens at document start, the PostScript job lies
// inside it, and PJL closes last. The finished stream then goes through a real interpreter, which
// a comparison of strings cannot replace.
TEST_F(PostScriptPrinterJob, OnePageThroughThePrinterInOrderAndUnderGhostscript) {
  GPrinter* printer = new GPrinter(RWCString("Printer"), nullptr, nullptr, 353);
  GCountedHandle holder(printer);
  printer->AddChild(new GPJL(RWCString("PJL"), nullptr, nullptr, keys::peripherals::kPjlWriter));
  GPostScript offered(RWCString("POSTSCRIPT"), nullptr, MakeConfiguration(), keys::peripherals::kGenerator);
  // The generator reaches the printer as an offer through SendToHandler, not by AddChild as the
  // PJL writer does; the next line checks that the printer then really has a PostScript generator.
  ASSERT_EQ(offered.SendToHandler(printer), kStatusOk);
  ASSERT_TRUE(IsA<GPostScript>(printer->GetGenerator()));
  auto send = [&](GCommand* command) {
    GCountedHandle answer(printer->ProcessCommand(command));
    EXPECT_FALSE(IsA<GErrorCommand>(answer.Get()));
  };

  GDocumentStart* start = new GDocumentStart(RWWString(u"Doc"), RWWString(u"LPT1:"), nullptr);
  start->SetChannel(channel_.get());
  send(start);
  const std::string pjlHeader = std::string(PjlUel()) + PjlJobLine("Doc") + PjlNoContext() + PjlClockLine() +
                                "@PJL SET RESOLUTION=600\r\n@PJL ENTER LANGUAGE=POSTSCRIPT\r\n";
  EXPECT_EQ(channel_->Bytes(), pjlHeader);  // nothing of the generator's at document start

  GState* page = Settings(keys::peripheral::kPageState, {}, {Letter()});
  send(new GPageStart(page, 0));
  // Searching backwards from position 0 is a prefix test. At page start part of the header may
  // still be buffered, so only its beginning is checked here and the full text after the page end.
  EXPECT_EQ(channel_->Bytes().rfind(pjlHeader + "%!PS-Adobe-3.0\r\n", 0), 0u);
  const std::string header = HeaderThroughProlog() + "<</ProcessColorModel /DeviceGray>> setpagedevice\r\n" +
                             kDefaultFeatures + kHalftone + kSetupEnd + PageSetup(1);
  send(new GPageEnd(new GState(keys::peripheral::kPageState), 0));
  EXPECT_EQ(channel_->Bytes(), pjlHeader + header + PageTrailer(1));
  send(new GDocumentEnd);
  // The generator's trailer must be out before this leaves the PJL writer, since the exit sequence
  // ends the PostScript job.
  const std::string pjlTrailer = std::string(PjlUel()) + "@PJL EOJ NAME=\"Doc\"\r\n" + PjlUel();
  EXPECT_EQ(channel_->Bytes(), pjlHeader + header + PageTrailer(1) + Trailer(1) + pjlTrailer);

  ghostscript::Result result = ghostscript::Run(channel_->Bytes());
  EXPECT_TRUE(result.Ok()) << result.output;
  // These lines come from the = operators in the page trailer and the document trailer, so their
  // order shows that the interpreter ran through to the end.
  EXPECT_EQ(result.pageReports, (std::vector<std::string>{"%%[Page: 1]%%", "%%[LastPage]%%"})) << result.output;
  ASSERT_EQ(result.pages.size(), 1u);
  EXPECT_EQ(result.pages[0].width, 612);
  EXPECT_EQ(result.pages[0].height, 792);
}

// The channel sees one job per page while the PostScript document runs on: starting page 2 ends
// the first channel job and starts a second, giving two starts and one end, and the header is not
// repeated.
TEST_F(PostScriptJob, SecondPageRestartsTheChannelJobWithoutAHeader) {
  Start();
  const std::string first = Page(Settings(keys::peripheral::kPageState, {}, {Letter()}));
  EXPECT_EQ(first.rfind("%!PS-Adobe-3.0\r\n", 0), 0u);
  EXPECT_EQ(channel_.starts, 1);
  EXPECT_EQ(channel_.ends, 0);
  const std::string second = Page(Settings(keys::peripheral::kPageState, {}, {Letter()}));
  EXPECT_EQ(channel_.starts, 2);
  EXPECT_EQ(channel_.ends, 1);
  // The same Letter page: nothing pending, so no request.
  EXPECT_EQ(second, PageSetup(2) + PageTrailer(2));
  EXPECT_EQ(End(), Trailer(2));
  EXPECT_EQ(generator_->GetPageCount(), 2);
}

// The header waits for the first output, so a document without pages produces neither header nor
// trailer.
TEST_F(PostScriptJob, NoPagesWriteNothing) {
  Start();
  EXPECT_EQ(End(), "");
}

TEST_F(PostScriptJob, JobValuesReachTheSetUp) {
  // An empty features string means that the request is not compared in that case, not that none is
  // expected.
  struct Case {
    const char* name;
    // The list only points at its elements. They live as long as the array of cases because Case
    // is an aggregate initialised with braces; with a constructor in between they would be gone
    // before the loop runs.
    std::initializer_list<std::pair<int32_t, int16_t>> values;
    std::vector<MPersistentObject*> more;
    std::string setup;     // between %%BeginSetup and the page-device request
    std::string features;  // the request's entries
  };
  const std::string lettersEntries = "/PageSize [612 792] /ImagingBBox null\r\n";
  Case cases[] = {
      {"defaults",
       {},
       {},
       "<</ProcessColorModel /DeviceGray>> setpagedevice\r\n",
       "[{\r\n<</DeferredMediaSelection true\r\n/HWResolution [600 600]\r\n/PreRenderingEnhance false\r\n" +
           lettersEntries +
           "/NumCopies 1\r\n/Collate false\r\n/Duplex false\r\n/PostRenderingEnhance true\r\n"
           "/Sparnix false\r\n>> setpagedevice\r\n"},
      {"resolution, enhancement, copies, duplex, toner saving",
       {{325, 2}, {247, 3}, {253, 1}, {252, 1}, {250, 0}},
       {Resolution(300, 300)},
       "<</ProcessColorModel /DeviceGray>> setpagedevice\r\n",
       "[{\r\n<</DeferredMediaSelection true\r\n/HWResolution [300 300]\r\n/PreRenderingEnhance true\r\n"
       "/PageSize [612 792] /ImagingBBox null\r\n/NumCopies 3\r\n/Collate true\r\n/Duplex true /Tumble true\r\n"
       "/PostRenderingEnhance false\r\n/Sparnix true\r\n>> setpagedevice\r\n"},
      {"set-up lines and CMYK",
       {{605, 1}, {608, 2}, {296, 0}},
       {},
       "(one) pop\r\n(two) pop\r\n<</ProcessColorModel /DeviceCMYK>> setpagedevice\r\n",
       ""},
      {"negative overrides the set-up lines and the colour model",
       {{605, 1}, {608, 2}, {296, 0}, {576, 1}},
       {},
       "<< /CMYKInkSet 0 >> setpagedevice\r\n<< /SpotColorMatching false >> setpagedevice\r\n"
       "<</ProcessColorModel /DeviceGray>> setpagedevice\r\n",
       ""},
      {"error handler and level check",
       {{581, 1}},
       {},
       "<</ProcessColorModel /DeviceGray>> setpagedevice\r\n[{\r\n/languagelevel where{pop languagelevel}{1}ifelse 1 eq"
       "{(Error: This job will only work on a level 2 PostScript compatible printer) show}if\r\n} stopped cleartomark",
       ""},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh generator for each case, so that no value of the case before can leak into the
    // expected text.
    generator_ = nullptr;
    Start(c.values, c.more);
    const std::string page = Page(Settings(keys::peripheral::kPageState, {}, {Letter()}));
    // The 14 skips "%%BeginSetup" and its line end. Only as many characters as the case lists are
    // compared, so a case may stop short of the lines that follow.
    const size_t setup = page.find("%%BeginSetup\r\n") + 14;
    EXPECT_EQ(page.substr(setup, c.setup.size()), c.setup);
    if (!c.features.empty()) {
      EXPECT_EQ(Features(page), c.features);
    }
  }
  // Negative mode erases the page to black and turns the transfer round.
  generator_ = nullptr;
  // The transfer function must be set before erasepage, since the erase itself has to pass through
  // it: white is 1, and 1 - 1 = 0 is black.
  Start({{576, 1}});
  EXPECT_NE(Page().find("gsave\r\n{1 exch sub} settransfer erasepage\r\n/MOVE 1 def"), std::string::npos);
  EXPECT_EQ(generator_->GetColour(), 0);
}

TEST_F(PostScriptJob, HalftoneOffAndScreen) {
  // With 582 set, the closing setscreen line of the halftone block is gone.
  Start({{582, 1}});
  EXPECT_EQ(Page().find("setscreen"), std::string::npos);
  generator_ = nullptr;
  // Frequency and angle are given in tenths: 853 becomes 85.3 and 5 becomes 0.5, in place of the
  // 106.0 and 45.0 of kHalftone.
  Start({{583, 853}, {584, 5}});
  EXPECT_NE(Page().find("85.3 0.5 currentscreen exch pop exch pop setscreen\r\n"), std::string::npos);
}

TEST_F(PostScriptJob, TraysAndPageSizes) {
  struct Case {
    int16_t tray;  // -1: none
    GMedia* media;
    std::string entries;  // of the page's request, after the page size
  };
  // The whole table runs in one document, because what a page requests depends on what the pages
  // before it already set.
  Start();
  // Without a medium the page is Letter: the header's request.
  EXPECT_NE(Features(Page()).find("/PageSize [612 792] /ImagingBBox null\r\n"), std::string::npos);
  // The rows must keep their order. Row one moves to A4 and tray 6, row two repeats both and so
  // expects nothing. Trays 8, 9 and 11 leave the manual feed of the row before them in force,
  // which is why tray 10 has to switch it off again. Its code 0x104 has the low byte 4, hence
  // position 4.
  Case cases[] = {
      {6, A4(), "/PageSize [595 842] /ImagingBBox null\r\n/ManualFeed false\r\n/MediaPosition 2\r\n"},
      {6, A4(), ""},  // the same tray and size: nothing
      // The page state keeps the medium of the page before.
      {7, nullptr, "/ManualFeed true\r\n/MediaPosition 3\r\n"},
      {8, nullptr, ""},
      {9, nullptr, ""},
      {11, nullptr, ""},                                           // a tray the list does not name
      {10, nullptr, "/ManualFeed false\r\n/MediaPosition 4\r\n"},  // the code's low byte
      {-1, Letter("Glossy"), "/PageSize [612 792] /ImagingBBox null\r\n/MediaType (Glossy)\r\n"},
  };
  // Page 1 was the page without a medium above, so the first row is page 2.
  int number = 1;
  for (Case& c : cases) {
    SCOPED_TRACE(c.tray);
    // The tray travels as page value 258; for -1 the value is left out altogether, which differs
    // from naming a tray that the list does not have.
    GState* page = c.tray >= 0 ? Settings(keys::peripheral::kPageState, {{258, c.tray}})
                               : Settings(keys::peripheral::kPageState, {});
    if (c.media) page->AddChild(c.media);
    const std::string bytes = Page(page);
    ++number;
    // With nothing to change the page has no request at all, not one with an empty dictionary.
    const std::string request =
        c.entries.empty() ? "" : "[{\r\n<<" + c.entries + ">> setpagedevice\r\n} stopped cleartomark\r\n";
    EXPECT_EQ(bytes, PageSetup(number, request) + PageTrailer(number));
  }
}

// The paper type's name is the user's text: whatever it holds, the request carries it as one
// string, so that it can neither end the string nor the request and run as code.
TEST_F(PostScriptJob, MediaTypeNameIsAStringWhateverItHolds) {
  // Parentheses and backslashes get a backslash in front, and bytes outside printable ASCII become
  // three octal digits: 0x1B is written \033, a carriage return \015, and 0xE5, which is 3*64 +
  // 4*8 + 5, becomes \345. Percent and number signs stay as they are, having no meaning inside a
  // string.
  struct Case {
    const char* name;
    const char* entry;
  };
  const Case cases[] = {
      {"Heavy (160g", "/MediaType (Heavy \\(160g)\r\n"},
      {"Plain) >> setpagedevice } stopped cleartomark (INJECTED-PS) = flush [{ << /MediaType (Plain",
       "/MediaType (Plain\\) >> setpagedevice } stopped cleartomark \\(INJECTED-PS\\) = flush [{ << /MediaType "
       "\\(Plain)\r\n"},
      {"back\\slash", "/MediaType (back\\\\slash)\r\n"},
      {"50% #1B", "/MediaType (50% #1B)\r\n"},
      {"\x1b%-12345X@PJL\r\n%%EOF", "/MediaType (\\033%-12345X@PJL\\015\\012%%EOF)\r\n"},
      {"\xe5\x8e\x9a\xe7\xba\xb8", "/MediaType (\\345\\216\\232\\347\\272\\270)\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    generator_ = nullptr;
    Start();
    (void)Page();
    // The page before has already sent the Letter size, so the paper type is the only entry left
    // for this request and the whole page can be compared exactly.
    const std::string page = Page(Settings(keys::peripheral::kPageState, {}, {Letter(c.name)}));
    const std::string request = std::string("[{\r\n<<") + c.entry + ">> setpagedevice\r\n} stopped cleartomark\r\n";
    EXPECT_EQ(page, PageSetup(2, request) + PageTrailer(2));
  }
}

TEST_F(PostScriptJob, PageCopiesAndOrientation) {
  Start();
  (void)Page();
  // The medium is the same Letter as before, but turning the page by 90 degrees swaps the size to
  // 792 by 612, so it is sent again. A changed copy count brings the collate entry along with it.
  const std::string page = Page(Settings(keys::peripheral::kPageState, {{257, 4}, {265, 90}}, {Letter()}));
  EXPECT_EQ(Features(page),
            "[{\r\n<</PageSize [792 612] /ImagingBBox null\r\n/NumCopies 4\r\n/Collate false\r\n>> setpagedevice\r\n");
}

TEST_F(PostScriptJob, UnknownPaperIsFedAsTheJobSays) {
  // 954 asks for short-edge feeding of papers the printer does not know: a landscape page of
  // such a paper is then sent short edge first.
  Start();
  (void)Page();
  // Paper 99 is missing from the size list, so 954 takes effect and the turned page still goes out
  // as 595 by 842.
  EXPECT_NE(Page(Settings(keys::peripheral::kPageState, {{265, 90}, {954, 1}}, {A4(99)})).find("/PageSize [595 842]"),
            std::string::npos);
  // Paper 26 is in the list, so the same 954 has no effect and the turn swaps the sides to 842 by
  // 595.
  EXPECT_NE(Page(Settings(keys::peripheral::kPageState, {{265, 90}, {954, 1}}, {A4(26)})).find("/PageSize [842 595]"),
            std::string::npos);
  // 0x4001 counts as unknown too, although its low byte, 1, is a listed paper: the number is not
  // cut down the way a tray code is.
  EXPECT_NE(
      Page(Settings(keys::peripheral::kPageState, {{265, 90}, {954, 1}}, {A4(0x4001)})).find("/PageSize [595 842]"),
      std::string::npos);
}

TEST_F(PostScriptJob, PageSnippetsFromTheColourSettings) {
  // The six values are used in turn from the two lists: the first, third and fifth pick a line
  // from list 537, the second, fourth and sixth from list 533. So 1 to 6 give %cm1, %ht2, %cm3,
  // %ht4, %cm5, %ht6.
  GTintwiseAttribute* settings = new GTintwiseAttribute(295, 1, 2, 3, 4, 5, 6);
  GTintwiseAttribute* override = new GTintwiseAttribute(208, 7, 8, 7, 8, 7, 8);
  const std::string plain = "gsave\r\n%cm1\r\n%ht2\r\n%cm3\r\n%ht4\r\n%cm5\r\n%ht6\r\n/MOVE";
  const std::string overridden = "gsave\r\n%cm7\r\n%ht8\r\n%cm7\r\n%ht8\r\n%cm7\r\n%ht8\r\n/MOVE";
  // Both settings are present but 304 is not, so the snippets come from 295 and 208 is ignored.
  Start({}, {settings, override});
  EXPECT_NE(Page().find(plain), std::string::npos);
  generator_ = nullptr;
  // 304 = 10 takes 208 on the first page only, 9 on the later pages only.
  Start({{304, 10}}, {new GTintwiseAttribute(295, 1, 2, 3, 4, 5, 6), new GTintwiseAttribute(208, 7, 8, 7, 8, 7, 8)});
  // Two pages of one document: the first takes its lines from 208, the second goes back to 295.
  EXPECT_NE(Page().find(overridden), std::string::npos);
  EXPECT_NE(Page().find(plain), std::string::npos);
  generator_ = nullptr;
  Start({{304, 9}}, {new GTintwiseAttribute(295, 1, 2, 3, 4, 5, 6), new GTintwiseAttribute(208, 7, 8, 7, 8, 7, 8)});
  EXPECT_NE(Page().find(plain), std::string::npos);
  EXPECT_NE(Page().find(overridden), std::string::npos);
}

TEST_F(PostScriptJob, BitmapFontModeAndTextDownloadMode) {
  struct Case {
    int16_t value;  // -1: absent
    int16_t printer958;
    // Job value 0 gives 8, or 1 when the printer's value 958 is set; 2 stays 2; the other values
    // tried, 5 and 1, give 1.
    uint16_t mode;
  } cases[] = {{0, 0, 8}, {0, 1, 1}, {2, 0, 2}, {5, 0, 1}, {1, 0, 1}};
  for (const Case& c : cases) {
    Make(c.printer958);
    Start({{570, c.value}, {571, 3}});
    EXPECT_EQ(generator_->GetBitmapFontMode(), c.mode) << c.value << " " << c.printer958;
    EXPECT_EQ(generator_->GetTextDownloadMode(), 3);
  }
  // Without 570 the mode of the document before stays; the alternate font flag fixes it at 1.
  Make();
  Start({{570, 2}});
  ASSERT_EQ(StatusOf(new GDocumentEnd), kStatusOk);
  // No fresh generator here: this is a second document on the one that took mode 2, and it names
  // no mode.
  Start();
  EXPECT_EQ(generator_->GetBitmapFontMode(), 2);
  ASSERT_EQ(StatusOf(new GDocumentEnd), kStatusOk);
  TestPdlDevice device;
  // The flag comes from the application through the device and wins over the job, which still asks
  // for mode 2.
  device.SetAppFlags(kPsAppFlagAlternateFonts);
  Start({{570, 2}}, {}, &device);
  EXPECT_EQ(generator_->GetBitmapFontMode(), 1);
}

TEST_F(PostScriptJob, DitherMatrixOfTheResolutionElseTheOneHeldElseTheLast) {
  Make();
  Start();
  ASSERT_NE(generator_->GetDitherMatrix(), nullptr);
  // The job sets no resolution, so the default of 600 dpi applies, and matrix 2 is the one made
  // for it.
  EXPECT_EQ(generator_->GetDitherMatrix()->GetId(), 2);
  ASSERT_EQ(StatusOf(new GDocumentEnd), kStatusOk);
  // No matrix exists for 150 dpi. The generator still has matrix 2 from the document before and
  // keeps it; only the fresh generator below, having none, falls back to the last in the list.
  Start({}, {Resolution(150, 150)});
  EXPECT_EQ(generator_->GetDitherMatrix()->GetId(), 2);  // held
  generator_ = nullptr;
  Start({}, {Resolution(150, 150)});
  EXPECT_EQ(generator_->GetDitherMatrix()->GetId(), 3);  // none held: the last
}

// In this mode the application writes the complete PostScript job itself, so the generator must
// add nothing around the data and must not alter it, even though 574 = 0 would otherwise turn on
// quoting.
TEST_F(PostScriptJob, ApplicationPostScriptMode) {
  Start({{600, 1}, {574, 0}});
  channel_.ClearBytes();
  ASSERT_EQ(StatusOf(new GPageStart(new GState(keys::peripheral::kPageState), 0)), kStatusOk);
  EXPECT_EQ(generator_->GetCoordinateMode(), kPsSpacePassThrough);
  GState* graphics = generator_->GetStateFor(keys::peripheral::kGraphicsState);
  ASSERT_NE(graphics, nullptr);
  // Gives the graphics bundle something to lose, so that finding it empty after the pass-through
  // commands means something.
  graphics->AddChild(new GValueAttribute(1, keys::document::kDeviceTransform));
  static const uint8_t first[] = "%!PS\r\n0 0 moveto";
  // Holds a zero byte and control bytes that the 8-bit mode would quote. Because of the zero, the
  // expected string is built with an explicit length of 5.
  static const uint8_t second[] = {0x00, 0x04, 0x1B, 0xFF, 'x'};
  ASSERT_EQ(StatusOf(new GPassThroughCommand(first, uint16_t(sizeof first - 1), GPostScriptId)), kStatusOk);
  ASSERT_EQ(StatusOf(new GPassThroughCommand(second, uint16_t(sizeof second), GPostScriptId)), kStatusOk);
  // The graphics bundle is emptied, so that every attribute goes out again.
  EXPECT_EQ(graphics->GetCount(), 0u);
  ASSERT_EQ(StatusOf(new GPageEnd(new GState(keys::peripheral::kPageState), 0)), kStatusOk);
  ASSERT_EQ(StatusOf(new GDocumentEnd), kStatusOk);
  // No header, set-up, page trailer or trailer; the bytes unchanged (no 8-bit quoting).
  EXPECT_EQ(channel_.Bytes(), std::string("%!PS\r\n0 0 moveto") + std::string("\x00\x04\x1B\xFFx", 5));
}

TEST_F(PostScriptJob, PassThroughForOtherGeneratorsWritesNothing) {
  Start();
  (void)Page();
  channel_.ClearBytes();
  static const uint8_t data[] = "abc";
  // Data meant for another generator is answered with success and dropped; it is not an error, and
  // the job carries on to its normal trailer.
  for (RWClassID target : {RWClassID(767), RWClassID(788)}) {
    ASSERT_EQ(StatusOf(new GPassThroughCommand(data, 3, target)), kStatusOk);
  }
  ASSERT_EQ(StatusOf(new GDocumentEnd), kStatusOk);
  EXPECT_EQ(channel_.Bytes(), Trailer(1));
}

// The font procedures are defined inside the standard dictionary, which is opened and closed
// around them, and they go out before the first data only. The second command adds its bytes
// directly to the first.
TEST_F(PostScriptJob, PassThroughPutsTheFontProceduresInOnceThenTheBytes) {
  Start();
  channel_.ClearBytes();
  ASSERT_EQ(StatusOf(new GPageStart(new GState(keys::peripheral::kPageState), 0)), kStatusOk);
  static const uint8_t data[] = "1 0 0 setrgbcolor";
  ASSERT_EQ(StatusOf(new GPassThroughCommand(data, 17, GPostScriptId)), kStatusOk);
  // Sends just the first three bytes, "1 0", which shows up as the tail of the expected string.
  ASSERT_EQ(StatusOf(new GPassThroughCommand(data, 3, GPostScriptId)), kStatusOk);
  // The page is still open and the data sits in the generator's buffer, so it has to be pushed out
  // before the channel can be read.
  PslibFlush(generator_->Writer());
  const std::string procedures = "QX_Standard_Proc begin\r\n%type3\r\n%type42\r\n\r\n end\r\n";
  const std::string& bytes = channel_.Bytes();
  const size_t at = bytes.find(procedures);
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(bytes.substr(at), procedures + "1 0 0 setrgbcolor1 0");
  EXPECT_EQ(generator_->GetFontProcedureFlag(1), 1);
  EXPECT_EQ(generator_->GetFontProcedureFlag(2), 1);
}

TEST_F(PostScriptJob, PassThroughInEightBitModeIsQuoted) {
  Start({{574, 0}});
  (void)Page();
  channel_.ClearBytes();
  // The middle byte is sent as 0x01 followed by 0x04 xor 0x40 = 0x44. In the expected literal the
  // final b stands in a string of its own, because it is a hexadecimal digit and would otherwise
  // be read as part of the escape before it.
  static const uint8_t data[] = {'a', 0x04, 'b'};
  ASSERT_EQ(StatusOf(new GPageStart(new GState(keys::peripheral::kPageState), 0)), kStatusOk);
  ASSERT_EQ(StatusOf(new GPassThroughCommand(data, 3, GPostScriptId)), kStatusOk);
  ASSERT_EQ(StatusOf(new GPageEnd(new GState(keys::peripheral::kPageState), 0)), kStatusOk);
  // The protocol's quote: 0x01 then the byte xor 0x40.
  EXPECT_NE(channel_.Bytes().find(std::string("a\x01\x44"
                                              "b",
                                              4)),
            std::string::npos);
}

// Data passed through without a final line end would have the driver's next operator glued onto
// its last token, and data ending in a comment would swallow the page's showpage: the driver's
// own output starts a new line then, never between two chunks, and every page prints.
TEST_F(PostScriptJob, PassThroughDataNeverSwallowsTheDriversNextLine) {
  // The added line end must come only between data and the driver's own output. Two chunks can
  // split a token, as "mov" and "eto" do, so a break between them would change the program; and
  // data that already ends in a carriage return or line feed gets no second one.
  struct Case {
    const char* name;
    std::vector<std::string> chunks;
    bool eightBit;
    std::string expected;  // the data and what follows it up to the page trailer
  };
  const Case cases[] = {
      {"no final line end", {"0 0 moveto"}, false, "0 0 moveto\r\nAS\r\n"},
      {"chunks continue each other", {"0 0 mov", "eto 10 10 lineto"}, false, "0 0 moveto 10 10 lineto\r\nAS\r\n"},
      {"ends in a comment", {"0 0 moveto\r\n%%EndDocument"}, false, "0 0 moveto\r\n%%EndDocument\r\nAS\r\n"},
      {"ends with a line end", {"0 0 moveto\n"}, false, "0 0 moveto\nAS\r\n"},
      {"ends with a carriage return", {"0 0 moveto\r"}, false, "0 0 moveto\rAS\r\n"},
      {"quoted in 8-bit mode", {std::string("%\x04", 2)}, true, std::string("%\x01\x44\r\nAS\r\n", 9)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    generator_ = nullptr;
    Make();
    channel_.ClearBytes();
    if (c.eightBit)
      Start({{574, 0}});
    else
      Start();
    // Each chunk gets its own heap copy, so its address stays the same while the vector grows and
    // the bytes remain valid until the document has ended.
    std::vector<std::unique_ptr<std::string>> kept;
    // Two pages, so that a swallowed showpage shows up in the interpreter's page count as well as
    // in the text.
    for (int page = 0; page < 2; ++page) {
      ASSERT_EQ(StatusOf(new GPageStart(new GState(keys::peripheral::kPageState), 0)), kStatusOk);
      for (const std::string& chunk : c.chunks) {
        kept.emplace_back(new std::string(chunk));
        ASSERT_EQ(StatusOf(new GPassThroughCommand(reinterpret_cast<const uint8_t*>(kept.back()->data()),
                                                   uint16_t(chunk.size()), GPostScriptId)),
                  kStatusOk);
      }
      ASSERT_EQ(StatusOf(new GPageEnd(new GState(keys::peripheral::kPageState), 0)), kStatusOk);
    }
    ASSERT_EQ(StatusOf(new GDocumentEnd), kStatusOk);
    const std::string& bytes = channel_.Bytes();
    // Finds the first page's trailer; the expected text must stand directly in front of it.
    const size_t trailer = bytes.find("grestore\r\n(%%[Page: 1]%%) =");
    ASSERT_NE(trailer, std::string::npos);
    // Guards the subtraction in the next line, which would wrap round if the trailer came too
    // early.
    ASSERT_GE(trailer, c.expected.size());
    EXPECT_EQ(bytes.substr(trailer - c.expected.size(), c.expected.size()), c.expected);
    if (c.eightBit) continue;
    ghostscript::Result result = ghostscript::Run(bytes);
    EXPECT_TRUE(result.Ok()) << result.output;
    EXPECT_EQ(result.pageReports, (std::vector<std::string>{"%%[Page: 1]%%", "%%[Page: 2]%%", "%%[LastPage]%%"}))
        << result.output;
    EXPECT_EQ(result.pages.size(), 2u);
  }
}

// Data before any page forces the header out early. The first page must then find it already sent,
// and the unfinished comment in the data must not run into the page's own lines.
TEST_F(PostScriptJob, PassThroughBeforeTheFirstPageFollowsTheHeader) {
  Start();
  channel_.ClearBytes();
  static const uint8_t data[] = "%early";
  ASSERT_EQ(StatusOf(new GPassThroughCommand(data, 6, GPostScriptId)), kStatusOk);
  ASSERT_EQ(StatusOf(new GPageStart(new GState(keys::peripheral::kPageState), 0)), kStatusOk);
  ASSERT_EQ(StatusOf(new GPageEnd(new GState(keys::peripheral::kPageState), 0)), kStatusOk);
  ASSERT_EQ(StatusOf(new GDocumentEnd), kStatusOk);
  const std::string& bytes = channel_.Bytes();
  EXPECT_EQ(bytes.rfind("%!PS-Adobe-3.0\r\n", 0), 0u);
  EXPECT_EQ(bytes.find("%!PS-Adobe-3.0", 1), std::string::npos);  // one header
  // If the data were missing, find would return npos, the largest possible value, and the
  // comparison would fail.
  EXPECT_LT(bytes.find("%early"), bytes.find("%%Page: 1 1"));
  ghostscript::Result result = ghostscript::Run(bytes);
  EXPECT_TRUE(result.Ok()) << result.output;
  EXPECT_EQ(result.pages.size(), 1u);
}

TEST_F(PostScriptJob, HeaderDownload) {
  Start();
  (void)Page();
  channel_.ClearBytes();
  const std::string resource = "%%BeginResource: procset QX_Standard_Proc 1.0 0\r\n/QX_Standard_Proc " +
                               Text(kPsStandardProcSetText) + "%%EndResource\r\n";
  // The first request sends the standard procset again even though the document header already
  // carried it; after that a further request answers success and writes nothing.
  ASSERT_EQ(StatusOf(new GDownloadHeaderCommand(kPsPassThroughHeaderKind)), kStatusOk);
  ASSERT_EQ(StatusOf(new GDownloadHeaderCommand(3)), kStatusOk);  // sent already: nothing
  ASSERT_EQ(StatusOf(new GDocumentEnd), kStatusOk);
  EXPECT_EQ(channel_.Bytes(), resource + Trailer(1));

  // In application mode the font procedures come with the glyph-name arrays.
  generator_ = nullptr;
  // Application mode writes no header, so the download is the only source of the procset here.
  // There is no trailer either, which is why the expected bytes end with the font procedures.
  Start({{600, 1}});
  channel_.ClearBytes();
  ASSERT_EQ(StatusOf(new GDownloadHeaderCommand(3)), kStatusOk);
  ASSERT_EQ(StatusOf(new GDownloadHeaderCommand(3)), kStatusOk);
  ASSERT_EQ(StatusOf(new GDocumentEnd), kStatusOk);
  std::string mappings;
  // One line for each of the six mapping entries in kFontProcedures.
  for (int i = 0; i < 6; ++i) mappings += "%mapping\r\n";
  EXPECT_EQ(channel_.Bytes(), resource + "QX_Standard_Proc begin\r\n%type3\r\n%type42\r\n" + mappings + "\r\n end\r\n");
}

TEST_F(PostScriptJob, CoordinateSpaces) {
  TestPdlDevice device;
  // The numbers follow from the page: 600 / 72 = 8.3333 dots per point one way and 72 / 600 = .12
  // the other, and the origin moves by -100 and 6600 - 100 = 6500. Going back undoes the steps in
  // reverse order, scale first and then the shift with opposite signs. The isolated case saves and
  // restores the graphics state instead, and mode 2 merely closes and reopens the standard
  // dictionary.
  struct Case {
    const char* name;
    uint32_t appFlags;
    int16_t applicationMode;
    std::string toPassThrough;
    std::string toDriver;
  };
  // Letter at 600 dpi, printable from (100, 100): the paper is 6600 high.
  const Case cases[] = {
      {"transform", 0, 0, "-100 6500 AE 8.3333 -8.3333 AC ", ".1200 -.1200 AC 100 -6500 AE "},
      {"isolated", kPsAppFlagIsolatePassThrough, 0, "gsave\rY\r\n-100 6500 AE 8.3333 -8.3333 AC ", "grestore\r"},
      {"application mode 2", 0, 2, "end\r\n", "QX_Standard_Proc begin\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    generator_ = nullptr;
    device.SetAppFlags(c.appFlags);
    Start({{600, c.applicationMode}}, {}, &device);
    ASSERT_EQ(StatusOf(new GPageStart(Settings(keys::peripheral::kPageState, {}, {Letter()}), 0)), kStatusOk);
    GValueAttribute transform(1, 601);
    ASSERT_EQ(generator_->SetValueAttribute(&transform), kStatusOk);
    // Puts the generator into a known space first; the flush and the clearing after it keep that
    // output away from what is compared.
    generator_->SelectCoordinateSpace(kPsSpaceDriver);
    PslibFlush(generator_->Writer());
    channel_.ClearBytes();
    generator_->SelectCoordinateSpace(kPsSpacePassThrough);
    generator_->SelectCoordinateSpace(kPsSpacePassThrough);  // no change
    PslibFlush(generator_->Writer());
    EXPECT_EQ(channel_.Bytes(), c.toPassThrough);
    channel_.ClearBytes();
    generator_->SelectCoordinateSpace(kPsSpaceDriver);
    PslibFlush(generator_->Writer());
    EXPECT_EQ(channel_.Bytes(), c.toDriver);
  }
  // Outside a page (no medium) the page is Letter printable from its corner: 6600 high at 600 dpi.
  generator_ = nullptr;
  device.SetAppFlags(0);
  Start({}, {}, &device);
  (void)Page();
  GValueAttribute transform(1, 601);
  ASSERT_EQ(generator_->SetValueAttribute(&transform), kStatusOk);
  channel_.ClearBytes();
  generator_->SelectCoordinateSpace(kPsSpacePassThrough);
  PslibFlush(generator_->Writer());
  EXPECT_EQ(channel_.Bytes(), "0 6600 AE 8.3333 -8.3333 AC ");
}

TEST_F(PostScriptJob, IdleToPassThroughArmsTheDeviceTransform) {
  Make();
  EXPECT_EQ(generator_->GetCoordinateMode(), kPsSpaceIdle);
  generator_->SelectCoordinateSpace(kPsSpaceDriver);
  EXPECT_EQ(generator_->GetDeviceTransform(), 0);
  // A fresh generator, because the selection above has already left the idle space and the switch
  // must start from there.
  Make();
  generator_->SelectCoordinateSpace(kPsSpacePassThrough);
  EXPECT_EQ(generator_->GetDeviceTransform(), 1);
  PslibFlush(generator_->Writer());
}

TEST_F(PostScriptJob, TransformOnlyInsideAPage) {
  Start();
  GTransformAttribute outside(0, GPoint16{50, 60}, GRealPoint(GReal(1), GReal(1)));
  // Marked as changed, so the missing output below can only come from being outside a page and not
  // from there being nothing to send.
  outside.SetChanged(1);
  channel_.ClearBytes();
  ASSERT_EQ(generator_->SetTransform(&outside), kStatusOk);
  PslibFlush(generator_->Writer());
  EXPECT_EQ(channel_.Bytes(), "");
  // The mark must survive, otherwise the transform would count as sent and be lost.
  EXPECT_TRUE(outside.IsChanged());
  // The page's transform is sent at its start: the page matrix, the offset, no turn, the scale.
  GState* page = Settings(keys::peripheral::kPageState, {},
                          {Letter(), new GTransformAttribute(0, GPoint16{100, 100}, GRealPoint(GReal(1), GReal(1)))});
  // The first two steps of the expected text move the origin to the top left corner and turn the y
  // axis down, in dots: the offset of 100, 100 then lies at 12 points from the left and 792 - 12 =
  // 780 points from the bottom.
  const std::string bytes = Page(page);
  EXPECT_NE(bytes.find("%%EndPageSetup\r\nAF\r\n0 792 AE\r\n.1200 -.1200 AC\r\n100 100 AE\r\n0 AD\r\n1 1 AC\r\nAS\r\n"),
            std::string::npos)
      << bytes;
}

TEST_F(PostScriptJob, AFailedWriteIsReportedOnceAndSilencesTheJob) {
  Start();
  (void)Page();
  channel_.failWrites = true;
  EXPECT_EQ(StatusOf(new GPageStart(new GState(keys::peripheral::kPageState), 0)), kStatusOk);  // all still buffered
  // The page end flushes, so this is the call that meets the failing channel and answers with its
  // code.
  EXPECT_EQ(StatusOf(new GPageEnd(new GState(keys::peripheral::kPageState), 0)), 1234);
  const int writes = channel_.writes;
  // The channel works again from here on, so the silence that follows is the generator's own
  // doing: the calls answer success but must not reach the channel.
  channel_.failWrites = false;
  EXPECT_EQ(StatusOf(new GPageStart(new GState(keys::peripheral::kPageState), 0)), kStatusOk);
  EXPECT_EQ(StatusOf(new GPageEnd(new GState(keys::peripheral::kPageState), 0)), kStatusOk);
  EXPECT_EQ(StatusOf(new GDocumentEnd), kStatusOk);
  EXPECT_EQ(channel_.writes, writes);
  // The next document, after the reset the device makes, writes again.
  generator_->Reset();
  Start();
  (void)Page();
  // Shows that the silence ends with the reset and does not last for the life of the generator.
  EXPECT_GT(channel_.writes, writes);
}

// Where a failed write is reported: the call whose flush met the failing channel answers it, and
// the calls after it, with nothing more reaching the channel, answer 0.
TEST_F(PostScriptJob, AFailedWriteFailsTheCallThatFlushed) {
  // Static, so that the lambdas can use it without capturing and the data outlives each command
  // made from it.
  static const char kData[] = "%data\r\n";
  struct Case {
    const char* name;
    // Functions and not ready-made commands, so each command is created at the moment it is sent.
    std::function<GCommand*()> failing;  // the command whose flush meets the failure
    std::function<GCommand*()> after;
  };
  const Case cases[] = {
      {"document end", [] { return new GDocumentEnd; }, nullptr},
      {"pass-through data, which flushes first",
       [] {
         return new GPassThroughCommand(reinterpret_cast<const uint8_t*>(kData), uint16_t(sizeof kData - 1),
                                        GPostScriptId);
       },
       [] { return new GPageEnd(new GState(keys::peripheral::kPageState), 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    generator_ = nullptr;
    Start();
    (void)Page();
    ASSERT_EQ(StatusOf(new GPageStart(new GState(keys::peripheral::kPageState), 0)), kStatusOk);
    // Without a following command the case is about the document end, so the page is closed first
    // while the channel still works. In the other case the page stays open and its buffered set-up
    // is what the pass-through command has to flush.
    if (!c.after) {
      ASSERT_EQ(StatusOf(new GPageEnd(new GState(keys::peripheral::kPageState), 0)), kStatusOk);
    }
    channel_.failWrites = true;
    EXPECT_EQ(StatusOf(c.failing()), 1234);
    const int writes = channel_.writes;
    if (c.after) {
      EXPECT_EQ(StatusOf(c.after()), kStatusOk);
      EXPECT_EQ(StatusOf(new GDocumentEnd), kStatusOk);
    }
    // Neither the later page end nor the document end may try the channel again.
    EXPECT_EQ(channel_.writes, writes);
    // The channel is shared by all cases and must work again for the next one.
    channel_.failWrites = false;
  }
}

// A stage after the generator that answers every command with an error, and one that counts.
constexpr RWClassID RefusingStageId = 30995;
constexpr RWClassID CountingStageId = 30996;
class RefusingStage : public GPeripheral {
 public:
  TRV_DECLARE_CLASS(RefusingStage);
  GCommand* ProcessCommand(GCommand* command) override {
    // Keeps a reference to the command while the error that refers to it is being built.
    GCountedHandle hold(command);
    return new GErrorCommand(77, command, 0);
  }
  uint32_t GetPageFlags() override { return 0; }
};
TRV_DEFINE_CLASS(RefusingStage, GPeripheral);
class CountingStage : public GPeripheral {
 public:
  TRV_DECLARE_CLASS(CountingStage);
  GCommand* ProcessCommand(GCommand* command) override {
    ++seen;
    // Handing the command back is the ordinary answer, so any error seen by the test comes from
    // the other stage or from the generator.
    return command;
  }
  uint32_t GetPageFlags() override { return 0; }
  int seen = 0;
};
TRV_DEFINE_CLASS(CountingStage, GPeripheral);

TEST_F(PostScriptJob, ChildrenAllSeeEveryCommand) {
  Make();
  // Added before the counter on purpose: only in this order does the counter show whether a
  // refusal ends the walk.
  generator_->AddChild(new RefusingStage);
  CountingStage* counter = new CountingStage;
  generator_->AddChild(counter);
  GCountedHandle answer(generator_->ProcessCommand(new GNoCommand));
  EXPECT_EQ(counter->seen, 1);  // the refusal before it does not end the walk
  // The error wins over the later child's ordinary answer, so a refusal is not lost even though
  // the walk continues.
  EXPECT_TRUE(IsA<GErrorCommand>(answer.Get()));
  // A failure of the generator's own stops the command before the children.
  GCountedHandle failed(generator_->ProcessCommand(new GDocumentStart(RWWString(u"Doc"), RWWString(u""), nullptr)));
  // The count has not moved: the document start failed in the generator and was not passed on.
  EXPECT_EQ(counter->seen, 1);
  EXPECT_TRUE(IsA<GErrorCommand>(failed.Get()));
}

TEST_F(PostScriptJob, StoredFormAndKind) {
  Make();
  // Two different resolutions, so that swapped axes would show after loading, and colour on, which
  // differs from the default of 0.
  Start({{296, 0}}, {Resolution(300, 1200)});
  ASSERT_EQ(StatusOf(new GDocumentEnd), kStatusOk);
  const roundtrip::Bytes bytes = roundtrip::SaveBinary(generator_);
  std::unique_ptr<GPostScript> back = roundtrip::ThroughBinary(*generator_);
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(back->IsEqualTo(generator_));
  EXPECT_EQ(back->GetResolutionX(), 300);
  EXPECT_EQ(back->GetResolutionY(), 1200);
  EXPECT_EQ(back->GetColour(), 1);
  // The qualified call asks for the base class's own size without virtual dispatch, so the test
  // pins the generator's share of the stored form to 20 bytes. A field added to the stored form
  // has to change this number.
  EXPECT_EQ(generator_->binaryStoreSize(),
            static_cast<const GPdlGenerator*>(generator_)->GPdlGenerator::binaryStoreSize() + 20);
  // Checks the whole range, not just the accepted ids: six are expected to match and each of the
  // other ids from 700 to 799 has to be refused.
  for (RWClassID id = 700; id < 800; ++id) {
    const bool expected = id == 768 || id == 765 || id == 770 || id == 760 || id == 753 || id == 751;
    EXPECT_EQ(generator_->IsKindOf(id), expected) << id;
  }
  EXPECT_EQ(generator_->isA(), GPostScriptId);
  RWCString name;
  EXPECT_EQ(generator_->GetProcSetName(&name), 1);
  EXPECT_EQ(name, RWCString("QX_Standard_Proc"));
}

}  // namespace
