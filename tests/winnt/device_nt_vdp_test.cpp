// The NT device's PostScript private escapes over the PostScript variant of the Corvane 9100
// model: what each escape answers, the state it sets (the EPS value raw bytes carry, the ignore
// flag, the channel mode) and the variable-data forms' names, texts and refusals.
#include "engine/core/attribute_composite.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/document_command.h"
#include "engine/core/pass_through.h"
#include "engine/core/peripheral.h"
#include "engine/core/value_attribute.h"
#include "engine/graphics/bundle.h"
#include "engine/services/memory_channel.h"
#include "os/win32k/eng_debug.h"
#include "os/win32k/eng_host_objects.h"
#include "tests/support/channel_device_nt.h"
#include "tests/support/server_fixture.h"
#include "tests/winnt/gdi_fixture.h"
#include "tools/lib/corvane9100.h"
#include "winnt/ddi_draw_font.h"
#include "winnt/device_nt.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// SetUp gives the stage the same number, written out as 30131, for its key in the tree.
constexpr RWClassID VdpFlagStageId = 30131;

}  // namespace

// A stage in the peripheral tree that reports the page flags a test gives it, as the copies
// (0x04) and N-up (0x20) filters report theirs, and passes every command on.
class VdpFlagStage : public GPeripheral {
 public:
  TRV_DECLARE_CLASS(VdpFlagStage);
  VdpFlagStage() = default;
  uint32_t GetPageFlags() override { return flags; }
  GCountedHandle ExecuteCommand(GCountedHandle& handle) override { return handle; }
  // Read afresh on each GetPageFlags call, so a test can change it between jobs, or between two
  // escapes, without building the tree again.
  uint32_t flags = 0;
};
TRV_DEFINE_CLASS(VdpFlagStage, GPeripheral);

namespace {

// Keeps the raw bytes of every pass-through command and the 601 value its bundle carries (-1 for
// none).
class RecordingDevice : public ChannelDeviceNT {
 public:
  using ChannelDeviceNT::ChannelDeviceNT;
  // Copies what a command carries before the base class handles it, so the record does not depend
  // on how long the command lives. The base's status is returned unchanged and the bytes still
  // reach the channel, so a test can compare the recorded commands with the job's final output.
  GStatus SendCommand(GCommand* command) override {
    ++sent;
    if (const GPassThroughCommand* bytes = DynCast<GPassThroughCommand>(command)) {
      raw.emplace_back(reinterpret_cast<const char*>(bytes->GetData()), bytes->GetLength());
      const MPersistentObject* bundle = bytes->GetAttributesPointer();
      // An absent bundle, an absent value and a value of another type all end as a null pointer
      // here, and so are recorded as -1.
      const GValueAttribute* eps =
          bundle ? DynCast<GValueAttribute>(bundle->FindByKey(keys::document::kDeviceTransform)) : nullptr;
      // One entry goes in for each entry in raw, even when there is no value, so epsValues[i]
      // belongs to raw[i].
      epsValues.push_back(eps ? eps->GetValue() : -1);
    }
    if (const GDownloadHeaderCommand* header = DynCast<GDownloadHeaderCommand>(command))
      headerKinds.push_back(header->GetKind());
    return ChannelDeviceNT::SendCommand(command);
  }
  int sent = 0;  // every command given to the peripheral tree
  std::vector<std::string> raw;
  std::vector<int> epsValues;
  std::vector<int32_t> headerKinds;
};

// Low byte first, always two characters: Word16(8) is 08 00. The braces build the string from a
// list of characters, so a zero byte is kept and does not end the string.
std::string Word16(uint16_t value) { return std::string{char(value & 0xFF), char(value >> 8)}; }
// The low word goes first, so Word32(1) is 01 00 00 00.
std::string Word32(uint32_t value) { return Word16(uint16_t(value & 0xFFFF)) + Word16(uint16_t(value >> 16)); }

// A 76-byte form record with the name, intent 1, box 0 0 100 50 and the matrix.
std::vector<uint8_t> FormRecord(const std::string& name, std::vector<float> matrix = {1, 0, 0, 1, 0, 0}) {
  // Whatever is not written below stays zero, which also ends a short name. The size is at byte 0,
  // the name at 4, the five words at 38 and the six floats at 52, which end exactly at 76.
  std::vector<uint8_t> record(76, 0);
  record[0] = 76;
  // The name has bytes 4 to 37. The limit of 34 keeps a longer one from running into the words at
  // 38.
  std::memcpy(&record[4], name.data(), std::min<size_t>(name.size(), 34));
  const uint16_t words[] = {1, 0, 0, 100, 50};
  std::memcpy(&record[38], words, sizeof words);
  // Copies 24 bytes, which is six floats, so a caller's matrix must have at least six elements.
  std::memcpy(&record[52], matrix.data(), 24);
  return record;
}

// The search for the ending zero stops after the 34 bytes of the name field, so a name that fills
// it is not read on into the words behind it.
std::string NameIn(const std::vector<uint8_t>& record) {
  return std::string(reinterpret_cast<const char*>(&record[4]), strnlen(reinterpret_cast<const char*>(&record[4]), 34));
}

// Gives each test a PostScript device with its own copy of the model's tree, a flag stage in that
// tree and a memory channel. No document is open after SetUp: a test starts its own, sends escapes
// through the helpers, then checks the answers, the device's state, the recorded commands and the
// channel's bytes.
class VdpDeviceTest : public ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    identity_.reset(AddPrinter(u"Corvane PS", u"Corvane 9100 PS", TRV_DRIVER_DATA_FILE_PS));
    model_.reset(BuildCorvane9100DataFile(Corvane9100Pdl::kPostScript));
    device_.reset(new RecordingDevice(*identity_, u"Corvane 9100 PS"));
    // A deep copy, so the stage added below goes into the device's tree only and the model's tree
    // stays as it was built.
    MPersistentObject* tree = model_->FindByKey(keys::datafile::kPeripheralTree)->DeepCopy();
    // The bare pointer is kept so that tests can change the flags after the tree has been handed
    // to the device. The fixture does not delete it.
    stage_ = new VdpFlagStage;
    stage_->SetKey(30131);
    tree->AddChild(stage_);
    device_->SetConfiguration(tree);
    GAttributeComposite* settings = new GAttributeComposite(keys::settings::kJob);
    document_ = new GAttributeComposite(keys::settings::kDocument);
    document_->AddChild(new GValueAttribute(1, 702));  // the model offers the forms
    settings->AddChild(document_);
    settings->AddChild(new GAttributeComposite(keys::settings::kPage));
    settings->AddChild(new GAttributeComposite(keys::settings::kJobAttributes));
    device_->SetJobSettings(settings);
    ASSERT_EQ(channel_.Open(RWWString(u"Doc")), kStatusOk);
    device_->channel = &channel_;
    ASSERT_TRUE(factory_->SetPrinterDataInt(device_.get(), RWWString(u"PassThrough"), 1));
    device_->SetUpJob();
    device_->SetJobState(kJobIdle);
    device_->SetPdevState(kPdevSurfaceEnabled);
    // Tests compare the last error with 0 as well as with 87, so an error left by the set-up must
    // not be seen there.
    EngSetLastError(0);
  }
  // The device goes first, while the model, the server fixture and the channel it writes to still
  // exist. The channel and the printer identity are members and go later, with the fixture itself.
  void TearDown() override {
    device_.reset();
    model_.reset();
    ServerTest::TearDown();
  }
  // The size comes from the string, so zero bytes inside the input count. An empty string is sent
  // as a null pointer with size 0, which is how the tests call an escape that takes no input.
  ULONG Escape(ULONG code, const std::string& in, ULONG cjOut = 0, void* out = nullptr) {
    return device_->Escape(code, static_cast<ULONG>(in.size()), in.empty() ? nullptr : const_cast<char*>(in.data()),
                           cjOut, out);
  }
  // Takes the caller's record itself and not a copy, because the begin escape can write another
  // name into it.
  ULONG Escape(ULONG code, std::vector<uint8_t>& record, ULONG cjOut = 0, void* out = nullptr) {
    return device_->Escape(code, static_cast<ULONG>(record.size()), record.data(), cjOut, out);
  }
  void StartPage() {
    ASSERT_TRUE(device_->StartDoc(const_cast<LPWSTR>(u"Forms"), 7));
    ASSERT_TRUE(device_->StartPage(nullptr));
  }
  // Uses EXPECT because an ASSERT cannot return from a function that has a result. The bytes are
  // taken after EndDoc, so they include the trailer.
  std::string EndJob() {
    EXPECT_TRUE(device_->SendPage());
    EXPECT_TRUE(device_->EndDoc(0));
    return channel_.Bytes();
  }
  // Begins a form of the name, answering the escape; the record may come back renamed.
  ULONG Begin(std::vector<uint8_t>& record) { return Escape(22609, record); }
  // Fills the output with 0xEE first, so a test can tell the bytes the escape wrote from those it
  // left alone. A refused end leaves all 76 of them at 0xEE.
  ULONG End(std::vector<uint8_t>& record, std::vector<uint8_t>* out) {
    out->assign(76, 0xEE);
    return Escape(22610, record, 76, out->data());
  }
  std::string AllRaw() const {
    std::string all;
    for (const std::string& bytes : device_->raw) all += bytes;
    return all;
  }

  std::unique_ptr<GPrinterIdentity> identity_;
  std::unique_ptr<MPersistentComposite> model_;
  std::unique_ptr<RecordingDevice> device_;
  GAttributeComposite* document_ = nullptr;
  VdpFlagStage* stage_ = nullptr;
  GMemoryChannel channel_;
};

TEST_F(VdpDeviceTest, QueriesAnswerThePostScriptEscapesAndFontManagementModes) {
  const uint16_t supported[] = {33,   36,   37,   38,    42,    513,   514,   4096, 4097, 4098,
                                4100, 4101, 4105, 4107,  4108,  4109,  4110,  4111, 4112, 4113,
                                4114, 4115, 4116, 22609, 22610, 22611, 22613, 22614};
  for (uint16_t code : supported) {
    EXPECT_EQ(device_->QueryEscapeSupport(code), 1u) << code;
    // Mode 8 takes the code as four bytes, so the 16-bit code is widened before its address is
    // passed.
    uint32_t word = code;
    EXPECT_EQ(device_->FontManagement(nullptr, 8, 4, &word, 0, nullptr), 1u) << code;
  }
  // These codes lie in gaps between supported ones or just behind them: 34 between 33 and 36, 4102
  // between 4101 and 4105, 4117 after 4116, and 22612 between 22611 and 22613. Accepting whole
  // ranges of codes would fail here.
  for (uint16_t code : {34, 4102, 4117, 22612}) {
    EXPECT_EQ(device_->QueryEscapeSupport(code), 0u) << code;
    EXPECT_EQ(Escape(code, "abcd"), 0u) << code;
    EXPECT_EQ(EngGetLastError(), 87u) << code;
    EngSetLastError(0);
  }
  // Mode 8 needs the code's four bytes; other modes are invalid.
  uint32_t word = 33;
  EXPECT_EQ(device_->FontManagement(nullptr, 8, 2, &word, 0, nullptr), 0u);
  EXPECT_EQ(device_->FontManagement(nullptr, 9, 4, &word, 0, nullptr), 0u);
  EXPECT_EQ(EngGetLastError(), 87u);
  EngSetLastError(0);
  // 513 and 514 need a font.
  char name[16] = {};
  EXPECT_EQ(device_->FontManagement(nullptr, 513, 0, nullptr, sizeof name, name), 0u);
  EXPECT_EQ(device_->FontManagement(nullptr, 514, 0, nullptr, 0, nullptr), 0u);
  // Unlike an unknown mode, a missing font is answered with 0 and leaves the last error alone.
  EXPECT_EQ(EngGetLastError(), 0u);
}

TEST_F(VdpDeviceTest, FontManagementNamesAndDownloadsAFace) {
  StartPage();
  FONTOBJ* font = EngHostCreateFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 40, 5);
  ASSERT_NE(font, nullptr);
  char name[16];
  // With no zero byte in the buffer beforehand, the end of the name has to come from the device.
  // If it wrote none, the length would be 16 and the size check would fail.
  std::memset(name, 'x', sizeof name);
  EXPECT_EQ(device_->FontManagement(font, 513, 0, nullptr, sizeof name, name), 1u);
  const std::string named(name, strnlen(name, sizeof name));
  // Seven characters: the F, three that are not checked, and 000 from index 4.
  ASSERT_EQ(named.size(), 7u) << named;
  EXPECT_EQ(named[0], 'F');
  EXPECT_EQ(named.substr(4), "000");
  const int before = device_->sent;
  EXPECT_EQ(device_->FontManagement(font, 514, 0, nullptr, 0, nullptr), 1u);
  EXPECT_GT(device_->sent, before) << "the face went to the tree";
  const int after = device_->sent;
  EXPECT_EQ(device_->FontManagement(font, 514, 0, nullptr, 0, nullptr), 1u);
  EXPECT_EQ(device_->sent, after) << "a face goes once";
  EndJob();
  // What GDI's DrvDestroyFont does when the font object goes.
  DestroyFontConsumer(font);
  EngHostDeleteFont(font);
}

TEST_F(VdpDeviceTest, EpsEscapesSetTheValueThatRawBytesCarryAndStartDocClearsIt) {
  StartPage();
  // The length 3 is given because the literal contains zero bytes. Without it the string would end
  // after the first byte and the input would be one byte long.
  EXPECT_EQ(Escape(33, std::string("\x01\x00\x00", 3)), 0u) << "three bytes are short of the word";
  EXPECT_EQ(device_->GetPendingEpsValue(), nullptr);
  EXPECT_EQ(Escape(33, Word32(1)), 1u);
  ASSERT_NE(device_->GetPendingEpsValue(), nullptr);
  EXPECT_EQ(device_->GetPendingEpsValue()->GetKey(), 601);
  // The length word says 8 but nine bytes follow it. The answer is 9 and raw[0] holds all nine, so
  // the count comes from the input's size, 11 less the two bytes of the word, and not from the
  // word's value.
  EXPECT_EQ(Escape(19, Word16(8) + "(eps) ==\n"), 9u);
  EXPECT_EQ(Escape(4113, ""), 1u);
  EXPECT_EQ(Escape(19, Word16(8) + "(raw) ==\n"), 9u);
  const std::string job = EndJob();
  ASSERT_EQ(device_->raw.size(), 2u);
  EXPECT_EQ(device_->raw[0], "(eps) ==\n");
  EXPECT_EQ(device_->epsValues[0], 1) << "the EPS bytes carry 601 = 1";
  EXPECT_EQ(device_->epsValues[1], -1) << "after 4113 raw bytes carry none";
  EXPECT_NE(job.find("(eps) ==\n"), std::string::npos);

  // The value and the ignore flag are set between two documents, so the StartDoc below has
  // something to clear. Neither may carry over into the next job.
  EXPECT_EQ(Escape(33, Word32(1)), 1u);
  EXPECT_EQ(Escape(38, Word16(1)), 1u);
  EXPECT_EQ(device_->GetIgnoreDrawing(), 1);
  ASSERT_TRUE(device_->StartDoc(const_cast<LPWSTR>(u"Next"), 8));
  EXPECT_EQ(device_->GetPendingEpsValue(), nullptr);
  EXPECT_EQ(device_->GetIgnoreDrawing(), 0);
  EXPECT_EQ(device_->GetChannelMode(), 0);
}

TEST_F(VdpDeviceTest, DataEscapesPassTheInputAfterItsLengthWord) {
  StartPage();
  EXPECT_EQ(Escape(37, std::string("\x05", 1)), 0u);
  EXPECT_EQ(Escape(4115, ""), 0u);
  EXPECT_EQ(Escape(37, Word16(7) + "(a) ==\n"), 7u);
  EXPECT_EQ(Escape(4115, Word16(7) + "(b) ==\n"), 7u);
  const std::string job = EndJob();
  EXPECT_NE(job.find("(a) ==\n"), std::string::npos);
  EXPECT_NE(job.find("(b) ==\n"), std::string::npos);
  EXPECT_EQ(job.find(Word16(7) + "(a)"), std::string::npos) << "the length word is not data";
}

TEST_F(VdpDeviceTest, IgnoreFlagKeepsPathsAndTextOut) {
  StartPage();
  PathPtr path = PolygonPath({{100, 100}, {900, 100}, {900, 900}});
  BrushPtr brush(EngHostCreateSolidBrush(0));
  FONTOBJ* font = EngHostCreateFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 40, 6);
  ASSERT_NE(font, nullptr);
  STROBJ* text = EngHostCreateString(font, u"IGNORED", 7, POINTL{100, 200}, TRUE);
  ASSERT_NE(text, nullptr);
  POINTL origin{0, 0};
  EXPECT_EQ(Escape(38, std::string("\x01", 1)), 0u) << "one byte is short of the word";
  EXPECT_EQ(Escape(38, Word16(1)), 1u);
  const int before = device_->sent;
  // A call under the flag still answers 1, so the caller takes the drawing as done. Only the count
  // of sent commands shows that it was dropped.
  EXPECT_EQ(device_->FillPath(path.get(), nullptr, brush.get(), nullptr, 0x0D0D, FP_WINDINGMODE), 1);
  EXPECT_EQ(device_->StrokePath(path.get(), nullptr, nullptr, brush.get(), nullptr, nullptr, 0x0D0D), 1);
  EXPECT_EQ(device_->TextOut(nullptr, text, font, nullptr, nullptr, nullptr, brush.get(), nullptr, &origin, 0x0D0D), 1);
  EXPECT_EQ(device_->sent, before) << "nothing is sent under the flag";
  EXPECT_EQ(Escape(38, Word16(0)), 1u);
  EXPECT_EQ(device_->GetIgnoreDrawing(), 0);
  // The same fill as before, now with the flag off. That it sends something shows that the flag,
  // and not the path or the brush, kept it back above.
  EXPECT_EQ(device_->FillPath(path.get(), nullptr, brush.get(), nullptr, 0x0D0D, FP_WINDINGMODE), 1);
  EXPECT_GT(device_->sent, before) << "the fill goes out once the flag is cleared";
  const int filled = device_->sent;
  EXPECT_EQ(device_->TextOut(nullptr, text, font, nullptr, nullptr, nullptr, brush.get(), nullptr, &origin, 0x0D0D), 1);
  EXPECT_GT(device_->sent, filled) << "and so does the text";
  EndJob();
  EngHostDeleteString(text);
  DestroyFontConsumer(font);
  EngHostDeleteFont(font);
}

TEST_F(VdpDeviceTest, PathChannelAndHeaderEscapes) {
  StartPage();
  // Brackets nest: each 4096 adds one to the depth and each 4098 takes one away, so the depth goes
  // 1, 2, 1, 0.
  EXPECT_EQ(Escape(4096, ""), 1u);
  EXPECT_EQ(device_->GetPathDepth(), 1);
  EXPECT_EQ(Escape(4096, ""), 1u);
  EXPECT_EQ(device_->GetPathDepth(), 2);
  EXPECT_EQ(Escape(4098, std::string("\x02", 1)), 1u) << "a short input ends the bracket as a zero word";
  EXPECT_EQ(device_->GetPathDepth(), 1);
  EXPECT_EQ(Escape(4098, Word16(0)), 1u) << "the outermost end succeeds too";
  EXPECT_EQ(EngGetLastError(), 0u);
  EXPECT_EQ(device_->GetPathDepth(), 0);
  EXPECT_EQ(Escape(4097, Word16(0)), 1u) << "kind 0 saves the clip";
  EXPECT_EQ(Escape(4097, Word16(1)), 1u) << "kind 1 restores it";

  EXPECT_EQ(device_->GetChannelMode(), 0);
  EXPECT_EQ(Escape(4110, ""), 1u);
  EXPECT_EQ(device_->GetChannelMode(), 2);
  EXPECT_EQ(Escape(4112, ""), 1u);
  EXPECT_EQ(device_->GetChannelMode(), 0);

  char out[20];
  std::memset(out, 'x', sizeof out);
  // The name has 16 characters and needs 17 bytes with its ending zero, so it fits into the 20
  // given here. The next call offers 16, one too few: it gets an empty string, and the bytes after
  // the first are left alone.
  EXPECT_EQ(Escape(4111, Word16(0), sizeof out, out), 1u);
  EXPECT_STREQ(out, "QX_Standard_Proc");
  std::memset(out, 'x', sizeof out);
  EXPECT_EQ(Escape(4111, "", 16, out), 1u);
  EXPECT_EQ(out[0], '\0');
  EXPECT_EQ(out[1], 'x');
  // Both calls sent their header, so an output too small for the name does not stop the download.
  EXPECT_EQ(device_->headerKinds, (std::vector<int32_t>{0, 0}));
  EndJob();
}

TEST_F(VdpDeviceTest, PassThroughOpensTheChannelWithThePendingDocumentStart) {
  ASSERT_TRUE(device_->StartDoc(const_cast<LPWSTR>(u"Forms"), 7));
  // No page has been started: the raw bytes alone bring the channel to mode 2, the mode that 4110
  // sets in the test above.
  EXPECT_EQ(Escape(19, Word16(2) + "%\n"), 2u);
  EXPECT_EQ(device_->GetChannelMode(), 2);
}

TEST_F(VdpDeviceTest, FormNamesAreGeneratedForUnusableOrTakenNames) {
  StartPage();
  struct Case {
    std::string given;
    std::string stored;
  };
  // The order of the cases matters, because the number counts generated names and not forms. Logo
  // is kept as given and uses no number, so the second Logo becomes QXVDPFORM5 although it is the
  // seventh form.
  const Case cases[] = {
      {"", "QXVDPFORM0"},          {std::string(33, 'n'), "QXVDPFORM1"},
      {"two words", "QXVDPFORM2"}, {"../escape", "QXVDPFORM3"},
      {"x)run(", "QXVDPFORM4"},    {"Logo", "Logo"},
      {"Logo", "QXVDPFORM5"},  // taken by the form before
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    std::vector<uint8_t> record = FormRecord(c.given);
    ASSERT_EQ(Begin(record), 1u);
    EXPECT_EQ(NameIn(record), c.stored) << "written back into the caller's record";
    // The end must give the name the begin was called with. Begin may have written a generated
    // name into the first record, so a fresh one is made from the given name.
    std::vector<uint8_t> end = FormRecord(c.given);
    std::vector<uint8_t> out;
    ASSERT_EQ(End(end, &out), 1u);
    EXPECT_EQ(NameIn(out), c.stored);
    EXPECT_TRUE(device_->VdpHasForm(c.stored));
  }
  EXPECT_EQ(device_->VdpFormCount(), 7u);
  EndJob();
}

TEST_F(VdpDeviceTest, BeginEndPlaceAndDeleteSendTheirTexts) {
  StartPage();
  std::vector<uint8_t> record = FormRecord("Logo");
  ASSERT_EQ(Begin(record), 1u);
  EXPECT_TRUE(device_->VdpIsFormOpen());
  ASSERT_EQ(device_->raw.size(), 1u);
  const std::string& begin = device_->raw[0];
  EXPECT_EQ(begin.substr(0, 40), "            /STORE % <pathname> store -\n");
  // The name starts at byte 795. The 14 bytes before it are the line break, twelve spaces and the
  // slash; then come the 4 bytes of Logo and 3 for the line break and the two brackets, 21 in all.
  EXPECT_EQ(begin.substr(795 - 14, 14 + 4 + 3), "\n            /Logo\n<<");
  EXPECT_NE(begin.find(" /FormIntent 1\n"), std::string::npos);
  EXPECT_NE(begin.find(" /BBox [ 0 0 100 50 ]\n"), std::string::npos);
  const std::string tail = ">> /Form defineresource pop\n(%disk0%QX_VDP1.0/Logo.ps) STORE\n\n  /showpage {} def\n";
  // The sizes are unsigned, so a text shorter than the tail would make the subtraction below wrap
  // round.
  ASSERT_GT(begin.size(), tail.size());
  EXPECT_EQ(begin.substr(begin.size() - tail.size()), tail);
  EXPECT_EQ(device_->headerKinds, std::vector<int32_t>{19}) << "the standard procset goes into the file";

  // A place while the form is open is refused, and so is a delete.
  std::vector<uint8_t> place = FormRecord("Logo", {1, 0, 0, 1, 100.25f, 200});
  EXPECT_EQ(Escape(22611, place), 0u);
  EXPECT_EQ(Escape(22613, place), 0u);

  // The end answers the stored name with 76 and 0x600, and sends the end mark.
  std::vector<uint8_t> out;
  ASSERT_EQ(End(record, &out), 1u);
  // Only the bytes set below may differ from the 0xEE fill: the size word, the name with its
  // ending zero, and the word 0x0600 at 36, low byte first. That word lies inside the 34 bytes
  // that the input record has for the name, so the two layouts are not the same.
  std::vector<uint8_t> expected(76, 0xEE);
  expected[0] = 76;
  expected[1] = 0;
  std::memcpy(&expected[4], "Logo", 5);
  expected[36] = 0x00;
  expected[37] = 0x06;
  EXPECT_EQ(out, expected);
  EXPECT_EQ(device_->raw.back(), "%%VDP_ENDFORM\n");
  EXPECT_FALSE(device_->VdpIsFormOpen());

  ASSERT_EQ(Escape(22611, place), 1u);
  EXPECT_EQ(device_->raw.back(), "gsave\n[  1   0   0   1   100.2500   200   ] concat\n/Logo nfexec\ngrestore\n");
  ASSERT_EQ(Escape(22613, place), 1u);
  EXPECT_EQ(device_->raw.back(), "(%disk0%QX_VDP1.0/Logo.ps) deletefile\n");
  EXPECT_FALSE(device_->VdpHasForm("Logo"));
  EXPECT_EQ(Escape(22611, place), 0u) << "a deleted form is not placed";
  EXPECT_EQ(Escape(22613, place), 0u);

  uint8_t query[2] = {0xEE, 0xEE};
  // The answer is a two-byte word, so one byte of room is refused.
  EXPECT_EQ(Escape(22614, "", 1, query), 0u);
  ASSERT_EQ(Escape(22614, "", 2, query), 1u);
  EXPECT_EQ(query[0], 0x07) << "the model's capability bits 0x1, 0x2 and 0x4";
  EXPECT_EQ(query[1], 0x00);
  const std::string job = EndJob();
  EXPECT_NE(job.find("/STORE % <pathname> store -\n"), std::string::npos);
  EXPECT_NE(job.find("%%VDP_ENDFORM\n"), std::string::npos);
  EXPECT_NE(job.find("/Logo nfexec\n"), std::string::npos);
}

TEST_F(VdpDeviceTest, AnEndWithTheGeneratedNameFailsButClosesTheFile) {
  StartPage();
  std::vector<uint8_t> record = FormRecord("bad name");
  ASSERT_EQ(Begin(record), 1u);
  ASSERT_EQ(NameIn(record), "QXVDPFORM0");
  std::vector<uint8_t> out;
  // Begin wrote QXVDPFORM0 into this record, so sending it back unchanged gives a name that does
  // not match the "bad name" the form was begun with.
  EXPECT_EQ(End(record, &out), 0u) << "the end gives the generated name, not the begin's";
  EXPECT_EQ(out, std::vector<uint8_t>(76, 0xEE));
  EXPECT_FALSE(device_->VdpHasForm("QXVDPFORM0"));
  EXPECT_FALSE(device_->VdpIsFormOpen());
  EXPECT_EQ(device_->raw.back(), "%%VDP_ENDFORM\n") << "the printer stops copying the job into the file";
  // The failed end above has already closed the form, so it cannot be tried again with the right
  // name.
  EXPECT_EQ(End(record, &out), 0u) << "no form is open";
  EndJob();
}

TEST_F(VdpDeviceTest, AFormLeftOpenIsClosedAtTheDocumentsEnd) {
  StartPage();
  std::vector<uint8_t> record = FormRecord("Logo");
  ASSERT_EQ(Begin(record), 1u);
  // No end escape is sent: finishing the job sends the end mark itself, and the form is not kept
  // as one that can be placed.
  const std::string job = EndJob();
  EXPECT_EQ(device_->raw.back(), "%%VDP_ENDFORM\n");
  EXPECT_FALSE(device_->VdpIsFormOpen());
  EXPECT_FALSE(device_->VdpHasForm("Logo"));
  const size_t mark = job.rfind("%%VDP_ENDFORM\n");
  ASSERT_NE(mark, std::string::npos);
  EXPECT_LT(mark, job.find("%%Trailer")) << "the trailer is not copied into the form's file";
}

TEST_F(VdpDeviceTest, RecordsOneByteShortAreRefused) {
  StartPage();
  std::vector<uint8_t> record = FormRecord("Logo");
  // The record has its full 76 bytes and only the size passed is 75, so it is the size argument
  // that is refused. The begin after it succeeds, so the refused one left no form open.
  EXPECT_EQ(device_->Escape(22609, 75, record.data(), 0, nullptr), 0u);
  ASSERT_EQ(Begin(record), 1u);
  std::vector<uint8_t> out(76, 0xEE);
  EXPECT_EQ(device_->Escape(22610, 76, record.data(), 75, out.data()), 0u) << "the output is short";
  EXPECT_FALSE(device_->VdpHasForm("Logo"));
  // The name can be begun again, so the end that failed for its short output closed the form
  // without keeping it.
  ASSERT_EQ(Begin(record), 1u);
  ASSERT_EQ(End(record, &out), 1u);
  EXPECT_EQ(device_->Escape(22611, 75, record.data(), 0, nullptr), 0u);
  EXPECT_EQ(device_->Escape(22613, 75, record.data(), 0, nullptr), 0u);
  // The size passed stays 76 here and only the record's own size word is wrong. Both are checked.
  record[0] = 75;
  EXPECT_EQ(Escape(22611, record), 0u) << "the size word must say 76";
  // The refused delete above must not have removed the form.
  EXPECT_TRUE(device_->VdpHasForm("Logo"));
  EndJob();
}

TEST_F(VdpDeviceTest, FormsAreRefusedUnderRepeatingFiltersWithoutTheSettingOrWhenTurnedOff) {
  // Each flag gets a job of its own. The query is refused along with the begin and leaves its
  // output at 0xEE, so a caller can learn beforehand that forms are not available.
  for (uint32_t flags : {0x04u, 0x10u, 0x20u}) {
    SCOPED_TRACE(flags);
    stage_->flags = flags;
    StartPage();
    std::vector<uint8_t> record = FormRecord("Logo");
    EXPECT_EQ(Begin(record), 0u);
    uint8_t query[2] = {0xEE, 0xEE};
    EXPECT_EQ(Escape(22614, "", 2, query), 0u);
    EXPECT_EQ(query[0], 0xEE);
    EndJob();
  }
  stage_->flags = 0x02;  // a flag that keeps pages where they are drawn
  StartPage();
  std::vector<uint8_t> record = FormRecord("Logo");
  ASSERT_EQ(Begin(record), 1u);
  std::vector<uint8_t> out;
  ASSERT_EQ(End(record, &out), 1u);
  // With the flags back at 0, the refusal below can only come from the missing setting.
  stage_->flags = 0;
  // Without 702 in the document settings.
  delete document_->RemoveDescendantByKey(702);
  EXPECT_EQ(Escape(22611, record), 0u);
  document_->AddChild(new GValueAttribute(1, 702));
  // The form made before the setting went away can be placed again in the same page: the setting
  // is looked up at the escape, and taking it out does not drop the forms.
  EXPECT_EQ(Escape(22611, record), 1u);
  EndJob();
}

TEST_F(VdpDeviceTest, EntryZeroOfTheCapabilityListTurnsTheFormsOff) {
  MPersistentObject* capabilities = device_->GetPrinterAttributes()->FindByKey(keys::printer::kCapabilitySets);
  ASSERT_NE(capabilities, nullptr);
  MPersistentObject* list = capabilities->FindByKey(keys::printer::kFormCapabilityList);
  ASSERT_NE(list, nullptr) << "the PostScript model lists its form capabilities";
  // Any entry with key 0 is taken out before the new one goes in, so the list has no second entry
  // under that key. Deleting a null pointer does nothing, so this also works when there was none.
  delete list->RemoveDescendantByKey(0);
  list->AddChild(new GValueAttribute(1, 0));
  StartPage();
  std::vector<uint8_t> record = FormRecord("Logo");
  EXPECT_EQ(Begin(record), 0u);
  uint8_t query[2] = {0xEE, 0xEE};
  EXPECT_EQ(Escape(22614, "", 2, query), 0u);
  EndJob();
}

TEST_F(VdpDeviceTest, WithoutCapabilityBitsTheFormsStayOn) {
  MPersistentObject* capabilities = device_->GetPrinterAttributes()->FindByKey(keys::printer::kCapabilitySets);
  // With entry 750 gone the query still succeeds and its first byte is 0x00, where the full model
  // gives 0x07. Having no capability bits is therefore not the same as forms being turned off,
  // which makes the query fail.
  delete capabilities->RemoveDescendantByKey(750);
  StartPage();
  std::vector<uint8_t> record = FormRecord("Logo");
  ASSERT_EQ(Begin(record), 1u);
  std::vector<uint8_t> out;
  ASSERT_EQ(End(record, &out), 1u) << "the second form operation is served too";
  EXPECT_EQ(Escape(22611, record), 1u);
  uint8_t query[2] = {0xEE, 0xEE};
  ASSERT_EQ(Escape(22614, "", 2, query), 1u);
  EXPECT_EQ(query[0], 0x00);
  EndJob();
}

}  // namespace
