// The escapes of the NT device on the Corvane 9100 model: what each escape answers and writes,
// the names that reach the PJL job header, raw data in its place in the page, and the private
// records of the UI library.
#include "winnt/device_nt.h"

#include "engine/core/attribute_composite.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/capabilities.h"
#include "engine/core/capability_bits.h"
#include "engine/core/document_command.h"
#include "engine/core/escape_record.h"
#include "engine/core/pass_through.h"
#include "engine/core/peripheral.h"
#include "engine/core/value_attribute.h"
#include "engine/filters/manual_duplex_filter.h"
#include "engine/graphics/mark_command.h"
#include "os/win32k/eng_debug.h"
#include "tests/support/pjl_testing.h"
#include "tools/lib/corvane9100.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// These three codes lie next to 0x303EB8ED and 0x303EB8EE, which the watermark and manual-duplex
// tests below send as plain numbers.
constexpr ULONG kUserName = 0x303EB8EF;
constexpr ULONG kComputerName = 0x303EB8EC;
constexpr ULONG kDomainName = 0x303EB8EB;

// The real device with two overrides that watch it. Both hand over to the base class, so the tests
// see the device's own behaviour, while its output lands in a channel they can read and its
// commands are logged.
class EscapeDevice : public GDeviceNT {
 public:
  EscapeDevice()
      : GDeviceNT(nullptr, RWWString(u"Corvane 9100"), RWWString(u"Corvane 9100 PCL"), RWWString(u"LPT1:"), nullptr) {}
  GDocumentStart* MakeDocumentStart(const RWWString& document, const RWWString& output) override {
    GDocumentStart* start = GDeviceNT::MakeDocumentStart(document, output);
    // Without this the job's bytes would not reach the channel whose contents the tests compare.
    start->SetChannel(channel);
    return start;
  }
  GStatus SendCommand(GCommand* command) override {
    // The log is written before the base class gets the command, and the command is not touched
    // after that. The pass-through bytes are copied into strings, so they can be read whatever
    // becomes of the command.
    if (command) sent.push_back(command->isA());
    if (const GPassThroughCommand* bytes = DynCast<GPassThroughCommand>(command)) {
      raw.emplace_back(reinterpret_cast<const char*>(bytes->GetData()), bytes->GetLength());
    }
    return GDeviceNT::SendCommand(command);
  }
  // Not owned: it points at the fixture's channel, which has to outlive the device.
  GOutputChannel* channel = nullptr;
  std::vector<RWClassID> sent;   // every command given to the peripheral tree
  std::vector<std::string> raw;  // the bytes of each pass-through command among them
};

// Stands in for the manual-duplex page filter, which the escape looks for by class.
class DeviceEscapeTest : public PjlFixture {
 protected:
  // The order matters: the base fixture provides the channel, the device needs its configuration
  // and job settings before SetUpJob, and the last error is cleared at the end so that a test sees
  // only its own errors.
  void SetUp() override {
    PjlFixture::SetUp();
    model_.reset(BuildCorvane9100DataFile());
    device_.reset(new EscapeDevice);
    // The device gets a copy of the tree, so a test that changes the configuration leaves the
    // model as it was built.
    device_->SetConfiguration(model_->FindByKey(keys::datafile::kPeripheralTree)->DeepCopy());
    GAttributeComposite* settings = new GAttributeComposite(keys::settings::kJob);
    settings->AddChild(new GAttributeComposite(keys::settings::kDocument));
    settings->AddChild(new GAttributeComposite(keys::settings::kPage));
    GAttributeComposite* job = new GAttributeComposite(keys::settings::kJobAttributes);
    job->AddChild(new GValueAttribute(1, keys::job::kCopies));
    job->AddChild(new GValueAttribute(1, keys::job::kCollate));
    settings->AddChild(job);
    device_->SetJobSettings(settings);
    device_->channel = channel_.get();
    SetUpJob();
    EngSetLastError(0);
  }
  // The device goes first, because it still points at the channel that the base fixture looks
  // after.
  void TearDown() override {
    device_.reset();
    model_.reset();
    PjlFixture::TearDown();
  }

  // A job as the DDI layer leaves it after DrvEnableSurface.
  void SetUpJob() {
    // The two states are set by hand after the set-up, since no DDI entry runs here to move them.
    // Together they are the point at which the call-order check lets a document start. Tests that
    // change settings or capabilities run this again before they start one.
    device_->SetUpJob();
    device_->SetJobState(kJobIdle);
    device_->SetPdevState(kPdevSurfaceEnabled);
  }
  // A failed ASSERT in this helper leaves only the helper; the test itself goes on.
  void StartDocument() { ASSERT_TRUE(device_->StartDoc(const_cast<LPWSTR>(u"Report"), 7)); }
  void PrintOnePage() {
    ASSERT_TRUE(device_->StartPage(nullptr));
    ASSERT_TRUE(device_->SendPage());
    ASSERT_TRUE(device_->EndDoc(0));
  }
  ULONG Escape(ULONG code, const std::string& in, ULONG cjOut = 0, void* out = nullptr) {
    // Empty input is passed as a null pointer with size 0, which is how the tests send an escape
    // without data.
    return device_->Escape(code, static_cast<ULONG>(in.size()), in.empty() ? nullptr : const_cast<char*>(in.data()),
                           cjOut, out);
  }
  // Sends the code's four bytes as the input of escape 8, the query for whether an escape is
  // supported.
  ULONG Query(uint32_t code) { return Escape(8, std::string(reinterpret_cast<const char*>(&code), 4)); }
  MPersistentObject* Capabilities() {
    return device_->GetPrinterAttributes()->FindByKey(keys::printer::kCapabilitySets);
  }
  // The shipped model lets raw data through: its pass-through set 565 lacks bit 0.
  void ExpectPassThroughAllowed() { ASSERT_EQ(device_->GetPassThrough(), 1); }
  // A printer that keeps raw data out: set 565 with bit 0.
  void KeepRawDataOut() {
    GCapabilities* set = DynCast<GCapabilities>(Capabilities()->FindByKey(capabilities::kPassThroughSet));
    ASSERT_NE(set, nullptr);
    set->SetBit(capabilities::kPassThroughRefused);
    // The job is set up again after the bit changes, and the check after it confirms that the
    // device now refuses raw data.
    SetUpJob();
    ASSERT_EQ(device_->GetPassThrough(), 0);
  }
  // Part of the device's live settings, not a copy: what a test adds or removes here takes effect
  // in the device.
  MPersistentObject* DocumentSettings() { return device_->GetJobSettings()->FindByKey(keys::settings::kDocument); }

  std::unique_ptr<MPersistentComposite> model_;
  std::unique_ptr<EscapeDevice> device_;
};

TEST_F(DeviceEscapeTest, NameEscapesGiveTheJobHeaderItsUserAndAccountingLines) {
  // The names come after StartDoc but before the first page. The document start is still pending
  // then, so they can still get into the job header.
  StartDocument();
  EXPECT_EQ(Escape(kUserName, std::string("jdoe\0", 5)), 0u);
  EXPECT_EQ(Escape(kComputerName, std::string("WS-17\0", 6)), 0u);
  EXPECT_EQ(Escape(kDomainName, std::string("CORP\0", 5)), 0u);
  EXPECT_EQ(EngGetLastError(), 0u);
  PrintOnePage();
  const std::string expected =
      "\x1b%-12345X"
      "@PJL JOB NAME=\"Report\"\r\n"
      "@PJL COMMENT \"Context data is not available\"\r\n"
      "@PJL COMMENT \"Username: jdoe\"\r\n"
      "@PJL SET JOBATTR=\"JobAcct1=jdoe\"\r\n"
      "@PJL SET JOBATTR=\"JobAcct2=WS-17\"\r\n"
      "@PJL SET JOBATTR=\"JobAcct3=CORP\"\r\n"
      "@PJL SET JOBATTR=\"JobAcct4=20260304050607\"\r\n";
  // Only the start of the output is compared, so the page data that follows can change without
  // breaking this test.
  EXPECT_EQ(channel_->Bytes().substr(0, expected.size()), expected);
}

TEST_F(DeviceEscapeTest, ANameWithoutItsNulIsCutAtTheInputSizeAndASecondOneReplacesIt) {
  StartDocument();
  const std::string unterminated = "mallory-and-more";
  // The size given is 7, so only "mallory" belongs to the input. The text goes on behind it
  // without a NUL, and reading up to one would take in "-and-more".
  EXPECT_EQ(device_->Escape(kUserName, 7, const_cast<char*>(unterminated.data()), 0, nullptr), 0u);
  // Looks at the stored attribute before the second name replaces it, since the header will show
  // only the last one.
  GStringAttribute* name = DynCast<GStringAttribute>(DocumentSettings()->FindByKey(keys::document::kUserName));
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->GetValue().std(), "mallory");
  EXPECT_EQ(Escape(kUserName, std::string("jdoe\0", 5)), 0u);
  PrintOnePage();
  const std::string& bytes = channel_->Bytes();
  EXPECT_NE(bytes.find("@PJL COMMENT \"Username: jdoe\"\r\n@PJL SET JOBATTR=\"JobAcct1=jdoe\"\r\n"), std::string::npos);
  EXPECT_EQ(bytes.find("mallory"), std::string::npos);
  // No computer name was sent, so its accounting line has to be left out, not written empty.
  EXPECT_EQ(bytes.find("JobAcct2"), std::string::npos);
}

// Each name escape keeps at most its cap of bytes: the header lines of names around the cap
// and of a 70,000-byte name.
struct NameCapCase {
  ULONG code;
  // Counts the characters without the NUL, which the test appends itself.
  size_t length;
};

class NameCapTest : public DeviceEscapeTest, public ::testing::WithParamInterface<NameCapCase> {};

TEST_P(NameCapTest, HeaderLinesCarryTheNameCutAtItsCap) {
  const NameCapCase& c = GetParam();
  // The user name keeps 84 bytes, the computer and domain names 32 each.
  const size_t cap = c.code == kUserName ? 84 : 32;
  StartDocument();
  std::string name(c.length, 'n');
  EXPECT_EQ(Escape(c.code, name + std::string(1, '\0')), 0u);
  PrintOnePage();
  const std::string kept(c.length < cap ? c.length : cap, 'n');
  std::string lines;
  // A user name gives two lines, the other names one each. An empty name that was sent still gets
  // its lines, with nothing between the fixed text and the closing quote.
  if (c.code == kUserName) {
    lines = "@PJL COMMENT \"Username: " + kept + "\"\r\n@PJL SET JOBATTR=\"JobAcct1=" + kept + "\"\r\n";
  }
  if (c.code == kComputerName) lines = "@PJL SET JOBATTR=\"JobAcct2=" + kept + "\"\r\n";
  if (c.code == kDomainName) lines = "@PJL SET JOBATTR=\"JobAcct3=" + kept + "\"\r\n";
  // The expected text runs unbroken from the context comment to the JobAcct4 line, so a line for a
  // name that was not sent would make the search fail.
  const std::string expected =
      "@PJL COMMENT \"Context data is not available\"\r\n" + lines + "@PJL SET JOBATTR=\"JobAcct4=20260304050607\"\r\n";
  const std::string& bytes = channel_->Bytes();
  EXPECT_NE(bytes.find(expected), std::string::npos) << c.length;
  // The name is made of one repeated letter, so a run of cap + 1 of them anywhere in the output
  // means that too much was kept.
  EXPECT_EQ(bytes.find(std::string(cap + 1, 'n')), std::string::npos) << c.length;
}

// Each code is tried empty, with one byte, at its cap, one past it and with 70,000 bytes, a length
// that doesn't fit in 16 bits. 85 and 33 are the first lengths that lose a byte.
INSTANTIATE_TEST_SUITE_P(
    NameEscapes, NameCapTest,
    ::testing::Values(NameCapCase{kUserName, 0}, NameCapCase{kUserName, 1}, NameCapCase{kUserName, 84},
                      NameCapCase{kUserName, 85}, NameCapCase{kUserName, 70000}, NameCapCase{kComputerName, 0},
                      NameCapCase{kComputerName, 1}, NameCapCase{kComputerName, 32}, NameCapCase{kComputerName, 33},
                      NameCapCase{kComputerName, 70000}, NameCapCase{kDomainName, 0}, NameCapCase{kDomainName, 1},
                      NameCapCase{kDomainName, 32}, NameCapCase{kDomainName, 33}, NameCapCase{kDomainName, 70000}));

TEST_F(DeviceEscapeTest, QueryEscapeSupportAnswers) {
  StartDocument();
  const struct {
    uint32_t code;
    ULONG answer;
  } cases[] = {
      {8, 1},
      {20, 1},
      {0x1003, 1},
      {0x4A51, 1},
      {17, 999},          // the largest copy count of the printer's copy range
      {0x00010011, 999},  // only the low half counts
      {19, 1},            // the model lets raw data through (set 565 lacks bit 0)
      {0x303EB8ED, 0},    // the private escapes are sent without asking
      {0x303EB8EF, 0},
      {21, 0},
  };
  // In 0x00010011 the low half is 0x11, which is 17, so the answer is the same 999 as for 17
  // itself.
  for (const auto& c : cases) EXPECT_EQ(Query(c.code), c.answer) << std::hex << c.code;
  EXPECT_EQ(Escape(8, std::string("\x08", 1)), 0u);  // no room for the code
  // Two bytes are enough, since only the low half of the code is looked at.
  EXPECT_EQ(Escape(8, std::string("\x08\x00", 2)), 1u);
}

TEST_F(DeviceEscapeTest, QueryEscapeSupportForPassThroughFollowsThePrinter) {
  ExpectPassThroughAllowed();
  StartDocument();
  EXPECT_EQ(Query(19), 1u);
  // 0x13 in the low half is 19, so this is the pass-through query again.
  EXPECT_EQ(Query(0x00010013), 1u);
  // The query sent the document start the filters needed; the first page follows it once.
  PrintOnePage();
  const std::string& bytes = channel_->Bytes();
  const std::string jobLine = "\x1b%-12345X@PJL JOB NAME=\"Report\"\r\n";
  EXPECT_EQ(bytes.compare(0, jobLine.size(), jobLine), 0);
  // The search starts behind the first job line, so a second document start would be found here.
  EXPECT_EQ(bytes.find("@PJL JOB NAME", jobLine.size()), std::string::npos);
}

// The input and output sizes are separate fields because the escape wants exactly 4 bytes for
// each; the last three rows each get one of them wrong.
struct CopyCountCase {
  int16_t requested;
  ULONG cjIn;
  ULONG cjOut;
  ULONG answer;     // the previous count, 0 when refused
  int32_t written;  // the count in force, or -99 for an untouched output
};

TEST_F(DeviceEscapeTest, SetCopyCountLimitsTheRequestAndAnswersThePreviousCount) {
  StartDocument();
  // The rows depend on their order, as each answer is the count the row before left in force. From
  // 1 the count goes to 5; 5000 is cut to 999 and answers 5; -3 is raised to 1 and answers 999.
  // The refused rows answer 0 and leave the output alone.
  const CopyCountCase cases[] = {
      {5, 4, 4, 1, 5},   {5000, 4, 4, 5, 999}, {-3, 4, 4, 999, 1},
      {7, 2, 4, 0, -99}, {7, 4, 8, 0, -99},    {7, 8, 4, 0, -99},
  };
  for (const CopyCountCase& c : cases) {
    uint8_t in[8] = {};
    std::memcpy(in, &c.requested, 2);
    // The second word is a guard: it must stay -99, which shows that no more than 4 bytes are
    // written.
    int32_t out[2] = {-99, -99};
    EXPECT_EQ(device_->Escape(17, c.cjIn, in, c.cjOut, out), c.answer) << c.requested;
    EXPECT_EQ(out[0], c.written) << c.requested;
    EXPECT_EQ(out[1], -99);
  }
  uint8_t in[4] = {5, 0, 0, 0};
  // Without an output buffer the request is refused, even though the input is valid.
  EXPECT_EQ(device_->Escape(17, 4, in, 4, nullptr), 0u);
}

TEST_F(DeviceEscapeTest, GetTechnologyCopiesOnlyWhenTheNulFits) {
  StartDocument();
  char out[8];
  std::memset(out, '#', sizeof out);
  // "PCL" and its NUL take exactly 4 bytes. The fifth byte must still be '#', so nothing is
  // written past the end.
  EXPECT_EQ(device_->Escape(20, 0, nullptr, 4, out), 1u);
  EXPECT_EQ(std::string(out, 5), std::string("PCL\0#", 5));
  std::memset(out, '#', sizeof out);
  // With room for 3 bytes the answer is 3, and the buffer keeps all its marks: there is no partial
  // copy.
  EXPECT_EQ(device_->Escape(20, 0, nullptr, 3, out), 3u);
  EXPECT_EQ(std::string(out, 4), "####");
}

TEST_F(DeviceEscapeTest, DeviceQueriesWriteOneWordWhenItFits) {
  StartDocument();
  // The input is a 2-byte query number, low byte first. An answer of 0 doesn't always mean an
  // untouched output: query 6 leaves the word alone, while query 9 sets it to 0.
  const struct {
    std::string in;
    ULONG cjOut;
    ULONG answer;
    uint32_t word;
  } cases[] = {
      {std::string("\x02\x00", 2), 4, 1, 0x80008},
      {std::string("\x01\x00", 2), 4, 1, 0xFFFF},  // the model has no bit set 133
      {std::string("\x05\x00", 2), 4, 1, 1},
      {std::string("\x07\x00", 2), 4, 1, 7},
      {std::string("\x03\x00", 2), 4, 1, 0},
      {std::string("\x06\x00", 2), 4, 0, 0xEEEEEEEE},
      {std::string("\x09\x00", 2), 4, 0, 0},
      {std::string("\x02\x00", 2), 3, 0, 0xEEEEEEEE},  // the answer would not fit
      {std::string("\x02", 1), 4, 0, 0xEEEEEEEE},      // no whole query number
  };
  for (const auto& c : cases) {
    // The first word shows whether anything was written, the second that nothing went past the 4
    // bytes.
    uint32_t out[2] = {0xEEEEEEEE, 0xEEEEEEEE};
    EXPECT_EQ(Escape(0x1003, c.in, c.cjOut, out), c.answer) << c.in.size() << " " << c.cjOut;
    EXPECT_EQ(out[0], c.word);
    EXPECT_EQ(out[1], 0xEEEEEEEEu);
  }
}

TEST_F(DeviceEscapeTest, DeviceQueriesAreNotAnsweredWhileBanding) {
  // Render mode 3 is a banding mode. It is added before the job is set up again, so that the new
  // job runs with it. The query sent below answers 1 and 0x80008 when the device is not banding.
  device_->GetJobSettings()
      ->FindByKey(keys::settings::kJobAttributes)
      ->AddChild(new GValueAttribute(3, keys::document::kRenderMode));
  SetUpJob();
  StartDocument();
  uint32_t out = 0xEEEEEEEE;
  EXPECT_EQ(Escape(0x1003, std::string("\x02\x00", 2), 4, &out), 0u);
  EXPECT_EQ(out, 0xEEEEEEEEu);
}

TEST_F(DeviceEscapeTest, WatermarkRecordsSwitchTheWatermarkColour) {
  StartDocument();
  uint8_t record[kPrivateRecordSize];
  EncodePrivateRecord(MakeWatermarkRecord(1, 0x00A0B0C0), record);
  // The escape answers 0 whether it takes a record or not, so the tests read the mode and the
  // colour to tell the two apart.
  EXPECT_EQ(device_->Escape(0x303EB8ED, sizeof record, record, 0, nullptr), 0u);
  EXPECT_EQ(device_->GetWatermarkMode(), 1);
  EXPECT_EQ(device_->GetWatermarkColor(), 0x00A0B0C0u);

  // A record of another kind, or of another size, changes nothing.
  uint8_t other[kPrivateRecordSize];
  EncodePrivateRecord(MakeManualDuplexRecord(), other);
  EXPECT_EQ(device_->Escape(0x303EB8ED, sizeof other, other, 0, nullptr), 0u);
  // The bytes are a valid watermark record, but the size given is 11, so it must be ignored.
  EXPECT_EQ(device_->Escape(0x303EB8ED, 11, record, 0, nullptr), 0u);
  EXPECT_EQ(device_->GetWatermarkMode(), 1);

  EncodePrivateRecord(MakeWatermarkRecord(0, 0x00000000), record);
  // The same record kind also works through DrawEscape. This one switches the watermark off and
  // sets the colour to 0.
  EXPECT_EQ(device_->DrawEscape(0x303EB8ED, nullptr, nullptr, sizeof record, record), 0u);
  EXPECT_EQ(device_->GetWatermarkMode(), 0);
  EXPECT_EQ(device_->GetWatermarkColor(), 0u);
  EXPECT_EQ(EngGetLastError(), 0u);
}

TEST_F(DeviceEscapeTest, EscapesNoHandlerTakesFailWithInvalidParameter) {
  StartDocument();
  uint8_t in[4] = {};
  // An answer of 0 can also come from an escape that was served, so the last error is what marks
  // this one as unknown.
  EXPECT_EQ(device_->Escape(0x1234, sizeof in, in, 0, nullptr), 0u);
  EXPECT_EQ(EngGetLastError(), ERROR_INVALID_PARAMETER);
  EngSetLastError(0);
  // Escape 19 is served by Escape but not by DrawEscape.
  EXPECT_EQ(device_->DrawEscape(19, nullptr, nullptr, sizeof in, in), 0u);
  EXPECT_EQ(EngGetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(DeviceEscapeTest, EscapesOutOfOrderAreRefusedWithAnError) {
  // Puts the PDEV back to a state before its completion, where the call-order check refuses a
  // query with status 401. The status map turns that into Win32 error 31.
  device_->SetPdevState(kPdevEnabled);
  uint32_t code = 8;
  EXPECT_EQ(device_->Escape(8, 4, &code, 0, nullptr), 0u);
  EXPECT_EQ(EngGetLastError(), 31u);  // ERROR_GEN_FAILURE: called out of order
  EngSetLastError(0);
  EXPECT_EQ(device_->DrawEscape(0x4A51, nullptr, nullptr, 4, &code), 0u);
  EXPECT_EQ(EngGetLastError(), 31u);
}

TEST_F(DeviceEscapeTest, PassThroughDataReachesTheOutputInItsPlaceInThePage) {
  ExpectPassThroughAllowed();
  StartDocument();
  ASSERT_TRUE(device_->StartPage(nullptr));
  // The input starts with a 2-byte count, low byte first, here 5. The answer is the number of data
  // bytes taken, without the count.
  EXPECT_EQ(Escape(19, std::string("\x05\x00<RAW>", 7)), 5u);
  // Held until the device's next command: here the page end.
  EXPECT_EQ(channel_->Bytes().find("<RAW>"), std::string::npos);
  ASSERT_TRUE(device_->SendPage());
  ASSERT_TRUE(device_->EndDoc(0));
  // Only the bytes after the count, after the page's set-up and before the page ends.
  const std::string& bytes = channel_->Bytes();
  // The page set-up is found by the language switch followed by ESC E. The literal is split
  // because E is a hex digit and would otherwise be read as part of the \x1b escape.
  const size_t page = bytes.find(
      "@PJL ENTER LANGUAGE=PCL\r\n\x1b"
      "E");
  const size_t raw = bytes.find("<RAW>");
  ASSERT_NE(page, std::string::npos);
  ASSERT_NE(raw, std::string::npos);
  EXPECT_EQ(bytes.find("<RAW>", raw + 1), std::string::npos);
  EXPECT_LT(page, raw);
  // 0x0c is the form feed that ends the page, so the raw bytes must come before it.
  EXPECT_LT(raw, bytes.find('\x0c'));
  EXPECT_EQ(bytes.find("\x05\x00<RAW>"), std::string::npos);
}

TEST_F(DeviceEscapeTest, PassThroughBeforeTheFirstPageLeavesThePageToTheApplication) {
  ExpectPassThroughAllowed();
  StartDocument();
  EXPECT_EQ(Escape(19, std::string("\x05\x00<PRE>", 7)), 5u);
  // The document start went out first; no page was started for the bytes, which wait for the
  // application's own page.
  const std::string atEscape = channel_->Bytes();
  ASSERT_NE(atEscape.find("@PJL ENTER LANGUAGE=PCL\r\n"), std::string::npos);
  EXPECT_EQ(atEscape.find("<PRE>"), std::string::npos);
  EXPECT_EQ(device_->GetInPage(), 0);
  PrintOnePage();
  const std::string& bytes = channel_->Bytes();
  const size_t job = bytes.find("@PJL JOB NAME");
  ASSERT_NE(job, std::string::npos);
  // The escape already sent the document start, so the first page must not send it again.
  EXPECT_EQ(bytes.find("@PJL JOB NAME", job + 1), std::string::npos);
  EXPECT_LT(bytes.find("@PJL ENTER LANGUAGE=PCL\r\n"), bytes.find("<PRE>"));
  EXPECT_LT(bytes.find("<PRE>"), bytes.find('\x0c'));
}

TEST_F(DeviceEscapeTest, PassThroughEscapesGoOutAsOneCommandBeforeTheNextDrawing) {
  ExpectPassThroughAllowed();
  StartDocument();
  ASSERT_TRUE(device_->StartPage(nullptr));
  // Clears the commands of the page start, so that the list shows only what the escapes send.
  device_->sent.clear();
  // The literal is split because A and B are hex digits and would be taken into the \x00 before
  // them.
  EXPECT_EQ(Escape(19, std::string("\x02\x00"
                                   "AB",
                                   4)),
            2u);
  EXPECT_EQ(Escape(19, std::string("\x02\x00"
                                   "CD",
                                   4)),
            2u);
  // Both escapes have answered, yet no command has gone out: their bytes are held together.
  EXPECT_TRUE(device_->sent.empty());
  // Any command lets the held bytes go. A null command is used because it adds no output that
  // could hide where they land.
  ASSERT_EQ(device_->ExecuteCommand(new GNullCommand), 0);
  EXPECT_EQ(device_->raw, std::vector<std::string>{"ABCD"});
  // Out ahead of the command that let it go, which writes nothing of its own.
  const std::string& bytes = channel_->Bytes();
  ASSERT_GE(bytes.size(), 4u);
  EXPECT_EQ(bytes.substr(bytes.size() - 4), "ABCD");
  ASSERT_TRUE(device_->SendPage());
  ASSERT_TRUE(device_->EndDoc(0));
}

TEST_F(DeviceEscapeTest, AnAbortedJobsHeldBytesNeverPrint) {
  ExpectPassThroughAllowed();
  StartDocument();
  ASSERT_TRUE(device_->StartPage(nullptr));
  ASSERT_TRUE(device_->SendPage());
  // Between pages, then the application gives the document up.
  EXPECT_EQ(Escape(19, std::string("\x09\x00<ABORTED>", 11)), 9u);
  // The 1 marks the document as aborted, where the other tests pass 0. The held bytes must be
  // dropped here, or the next job on this device would print them.
  ASSERT_TRUE(device_->EndDoc(1));
  ASSERT_TRUE(device_->StartDoc(const_cast<LPWSTR>(u"Next"), 8));
  PrintOnePage();
  EXPECT_NE(channel_->Bytes().find("@PJL JOB NAME=\"Next\""), std::string::npos);
  EXPECT_EQ(channel_->Bytes().find("<ABORTED>"), std::string::npos);
}

TEST_F(DeviceEscapeTest, PassThroughLongerThanOneCommandArrivesWhole) {
  ExpectPassThroughAllowed();
  StartDocument();
  ASSERT_TRUE(device_->StartPage(nullptr));
  // 70,000 is more than a 2-byte count can hold, so the count is sent as 0 and everything behind
  // it is taken as data.
  std::string data(70000, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>('a' + i % 26);
  EXPECT_EQ(Escape(19, std::string("\x00\x00", 2) + data), 70000u);
  // No further command is needed here: the whole data is at the end of the output as soon as the
  // escape returns.
  const std::string& bytes = channel_->Bytes();
  ASSERT_GT(bytes.size(), data.size());
  EXPECT_TRUE(bytes.compare(bytes.size() - data.size(), data.size(), data) == 0);
}

TEST_F(DeviceEscapeTest, PassThroughIsRefusedWhenThePrinterKeepsRawDataOut) {
  KeepRawDataOut();
  EXPECT_EQ(Query(19), 0u);
  StartDocument();
  ASSERT_TRUE(device_->StartPage(nullptr));
  // Taken after the page start, so any byte added from here on comes from the escapes.
  const std::string before = channel_->Bytes();
  EXPECT_EQ(Escape(19, std::string("\x05\x00<RAW>", 7)), 0u);
  EXPECT_EQ(Escape(19, std::string("\x00\x00", 2)), 0u);  // nothing after the count
  EXPECT_EQ(channel_->Bytes(), before);
}

TEST_F(DeviceEscapeTest, PclXlPassThroughGoesOnlyToAPclXlGenerator) {
  StartDocument();
  ASSERT_TRUE(device_->StartPage(nullptr));
  const std::string before = channel_->Bytes();
  // The data is accepted and its 4 bytes are counted in the answer, but nothing is written, as
  // this model's generator is not PCL XL. Empty input answers 0.
  EXPECT_EQ(Escape(0x4A51, "<XL>"), 4u);
  EXPECT_EQ(device_->DrawEscape(0x4A51, nullptr, nullptr, 4, const_cast<char*>("<XL>")), 4u);
  EXPECT_EQ(channel_->Bytes(), before);
  EXPECT_EQ(Escape(0x4A51, ""), 0u);
}

// The model's manual-duplex filter on a printer that allows manual duplex (device setting 245,
// which the printer's stored options set).
class ManualDuplexEscapeTest : public DeviceEscapeTest {
 protected:
  void SetUp() override {
    DeviceEscapeTest::SetUp();
    // Looked up in the device's own configuration, because the tests deactivate this very filter.
    stage_ = DynCast<GPeripheral>(device_->GetConfiguration()->FindByClassId(GManualDuplexFilterId));
    ASSERT_NE(stage_, nullptr);
    MPersistentObject* deviceSettings = device_->GetPrinterAttributes()->FindByKey(keys::printer::kDeviceSettings);
    ASSERT_NE(deviceSettings, nullptr);
    // The old setting is removed first, so that the lookup by key can't meet it before the new
    // one.
    delete deviceSettings->RemoveDescendantByKey(keys::options::kManualDuplex);
    deviceSettings->AddChild(new GValueAttribute(1, keys::options::kManualDuplex));
  }
  void SetDuplex(int16_t manual, int16_t bothSides) {
    // Called once for each case on the same settings, so the earlier values are taken out and
    // freed before new ones are added.
    for (int32_t key : {253, 245}) delete DocumentSettings()->RemoveDescendantByKey(key);
    DocumentSettings()->AddChild(new GValueAttribute(manual, keys::document::kDuplex));
    DocumentSettings()->AddChild(new GValueAttribute(bothSides, keys::document::kPrintOnBack));
  }
  // Belongs to the device's tree and is valid only as long as the device.
  GPeripheral* stage_ = nullptr;
};

TEST_F(ManualDuplexEscapeTest, EndsTheFirstHalfWhenTheJobPrintsBothSidesByHand) {
  SetDuplex(1, 1);
  StartDocument();
  ASSERT_TRUE(device_->StartPage(nullptr));
  uint8_t record[kPrivateRecordSize];
  EncodePrivateRecord(MakeManualDuplexRecord(), record);
  // A whole record and no input at all both ask for the end of the first half, and each sends its
  // own command, hence two below.
  EXPECT_EQ(device_->Escape(0x303EB8EE, sizeof record, record, 0, nullptr), 1u);
  EXPECT_EQ(device_->Escape(0x303EB8EE, 0, nullptr, 0, nullptr), 1u);
  int halves = 0;
  for (RWClassID id : device_->sent) halves += id == GManualDuplexFirstHalfId;
  EXPECT_EQ(halves, 2);
}

TEST_F(ManualDuplexEscapeTest, DoesNothingForOtherRequestsOrJobs) {
  struct Case {
    int16_t manual, bothSides;
    uint32_t request;
    bool inactive;
  };
  // Each case breaks one condition: not both sides, not by hand, another request value, or an
  // inactive filter. The inactive case has to stay last, because nothing switches the filter on
  // again.
  for (const Case& c : {Case{1, 0, 1, false}, Case{0, 1, 1, false}, Case{1, 1, 2, false}, Case{1, 1, 1, true}}) {
    SetDuplex(c.manual, c.bothSides);
    if (c.inactive) stage_->Deactivate();
    StartDocument();
    GPrivateEscapeRecord request = MakeManualDuplexRecord();
    request.value = c.request;
    uint8_t record[kPrivateRecordSize];
    EncodePrivateRecord(request, record);
    EXPECT_EQ(device_->Escape(0x303EB8EE, sizeof record, record, 0, nullptr), 0u)
        << c.manual << c.bothSides << c.request << c.inactive;
    // 8 bytes are not a whole record, so this is refused whatever the settings say.
    EXPECT_EQ(device_->Escape(0x303EB8EE, 8, record, 0, nullptr), 0u);
    // Ends the document without a page, so that the next case can start one in order.
    ASSERT_TRUE(device_->EndDoc(0));
  }
  // Checked once after the loop, since the list holds the commands of all the cases.
  for (RWClassID id : device_->sent) EXPECT_NE(id, GManualDuplexFirstHalfId);
}

TEST_F(DeviceEscapeTest, ManualDuplexNeedsTheManualDuplexFilter) {
  // A printer whose tree has no manual-duplex filter.
  MPersistentObject* filter = device_->GetConfiguration()->RemoveDescendantByClassId(1110);
  // The filter is out of the tree now, so the device won't free it. The reference count decides
  // whether the test does.
  if (filter && filter->GetReferenceCount() < 0) delete filter;
  // The settings ask for both sides by hand, so the missing filter is the only reason left for the
  // answer 0.
  DocumentSettings()->AddChild(new GValueAttribute(1, keys::document::kDuplex));
  DocumentSettings()->AddChild(new GValueAttribute(1, keys::document::kPrintOnBack));
  StartDocument();
  EXPECT_EQ(device_->Escape(0x303EB8EE, 0, nullptr, 0, nullptr), 0u);
}

// Without the PostScript generator none of the PostScript escapes is served: each answers 0 and
// reports an invalid parameter, and neither query nor font management offers them.
TEST_F(DeviceEscapeTest, PostScriptEscapesAnswerZeroWithoutPostScript) {
  ASSERT_EQ(device_->IsPostScript(), 0);
  StartDocument();
  const ULONG codes[] = {33,   36,   37,   38,   42,   513,  514,  4096, 4097, 4098,  4100,  4101,  4105,  4107,
                         4108, 4109, 4110, 4111, 4112, 4113, 4114, 4115, 4116, 22609, 22610, 22611, 22613, 22614};
  // One 76-byte record serves for every code: its first byte holds its own size and "Logo" stands
  // at offset 4.
  std::string record(76, '\0');
  record[0] = 76;
  record.replace(4, 4, "Logo");
  for (ULONG code : codes) {
    // Cleared for each code, or the error left by the one before would satisfy the check.
    EngSetLastError(0);
    // Filled with 0xEE so that any write into the output shows, even though the buffer is large
    // enough to take one.
    std::vector<uint8_t> out(76, 0xEE);
    EXPECT_EQ(Escape(code, record, 76, out.data()), 0u) << code;
    EXPECT_EQ(EngGetLastError(), 87u) << code;
    EXPECT_EQ(out, std::vector<uint8_t>(76, 0xEE)) << code;
    EXPECT_EQ(Query(code), 0u) << code;
    uint32_t word = code;
    EXPECT_EQ(device_->FontManagement(nullptr, 8, 4, &word, 0, nullptr), 0u) << code;
  }
  // None of the escapes may leave a trace in the device: no drawing ignored, no pending EPS value,
  // no form kept.
  EXPECT_EQ(device_->GetIgnoreDrawing(), 0);
  EXPECT_EQ(device_->GetPendingEpsValue(), nullptr);
  EXPECT_EQ(device_->VdpFormCount(), 0u);
  // The job must still print after all the refused escapes.
  PrintOnePage();
  EXPECT_EQ(channel_->Bytes().find("STORE"), std::string::npos);
}

}  // namespace
