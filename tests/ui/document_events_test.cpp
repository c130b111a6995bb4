// The document events of the UI driver instance on a recording printer DC: the answers by
// event, the DEVMODE copy and its stamp, the names sent at document start, the watermark drawn
// at page end between its two escapes, and the escape that ends a manual-duplex job's first half.
#include "ui/core/document_events.h"
#include "engine/core/attribute_composite.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/string_attribute.h"
#include "engine/core/value_attribute.h"
#include "engine/services/identity.h"
#include "os/win32/clock.h"
#include "os/win32/gdi.h"
#include "os/win32/print_ui.h"
#include "os/win32/system_info.h"
#include "os/win32k/eng_time.h"
#include "tests/ui/instance_fixture.h"
#include "ui/core/ui_driver_instance.h"

#include <cstring>
#include <string>
#include <vector>

using namespace uitest;

namespace {

// Replays the print system's document events against a driver instance on a printer DC that
// records the calls made on it, and compares the recorded calls with the expected ones. The first
// tests call the helpers for colour, angle, origin and time zone directly. The fixture's tests run
// the creation events first, since these make the job settings, then edit those settings, start a
// document and send pages. The recording keeps growing while the DC lives, so a test notes its
// length before a step and looks at the calls from there on.
constexpr LONG kPageWidth = 5100;  // Letter at 600 dpi
constexpr LONG kPageHeight = 6600;
constexpr INT kDpi = 600;

// A chosen channel stays at 255 and the others take the shade, so red with shade 100 is (255, 100,
// 100). With no channel or all three chosen there is nothing to tint, and the shade fills all
// three as a grey. Red at shade 255 would be plain white by that rule; it is held to 232 instead,
// while green at 255 does come out white.
TEST(WatermarkColour, ByChannelsShadeAndGrey) {
  struct Case {
    bool r, g, b;
    int32_t shade;
    bool grey;
    COLORREF expected;
  };
  const Case cases[] = {
      {true, false, false, 255, false, RGB(255, 232, 232)},  // a full shade prints as a tint
      {true, false, false, 100, false, RGB(255, 100, 100)},
      {false, true, false, 255, false, RGB(255, 255, 255)},
      {false, true, false, 90, false, RGB(90, 255, 90)},
      {true, true, false, 40, false, RGB(255, 255, 40)},
      {false, true, true, 40, false, RGB(40, 255, 255)},
      {false, false, true, 40, false, RGB(40, 40, 255)},
      {true, false, true, 40, false, RGB(255, 40, 255)},
      {false, false, false, 128, false, RGB(128, 128, 128)},
      {true, true, true, 128, false, RGB(128, 128, 128)},
      {true, false, false, 200, true, RGB(200, 200, 200)},  // grey only wins over the channels
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.r << c.g << c.b << " shade " << c.shade << " grey " << c.grey);
    EXPECT_EQ(WatermarkColor(c.r, c.g, c.b, c.shade, c.grey), c.expected);
  }
  // The COLORREF is red in the low byte.
  EXPECT_EQ(WatermarkColor(true, false, false, 255, false), 0x00E8E8FFu);
}

// Mode 0 is level text and ignores the custom angle (45 still gives 0), 2 is upright, 4 takes the
// custom angle, and 1 and 3 follow the page's two diagonals. A mode outside these, such as 9,
// falls back to 0.
TEST(WatermarkAngle, ByModeAndPage) {
  struct Case {
    int32_t mode, custom;
    INT w, h;
    int32_t degrees;
  };
  // The fraction is cut off, not rounded: atan2(5100, 6600) is 37.7 degrees and 37 is expected.
  // Mode 3 subtracts after the cut, so 360 - 37 = 323, where subtracting first would give 322. A
  // negative custom angle wraps into the circle: -30 becomes 330.
  const Case cases[] = {
      {0, 45, 5100, 6600, 0},    {2, 0, 5100, 6600, 90},  {4, 30, 5100, 6600, 30},
      {4, -30, 5100, 6600, 330}, {1, 0, 5100, 6600, 52},   // atan2(6600, 5100) = 52.3 degrees
      {1, 0, 6600, 5100, 37},    {3, 0, 5100, 6600, 308},  // 360 - 52
      {3, 0, 6600, 5100, 323},   {1, 0, 5000, 5000, 45},  {9, 10, 5100, 6600, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " page " << c.w << "x" << c.h);
    EXPECT_EQ(WatermarkDegrees(c.mode, c.custom, c.w, c.h), c.degrees);
  }
}

// The origin is the text's top left corner, chosen so that the middle of the text falls on the
// middle of the page. Level text 1000 wide and 200 high starts at (2050, 3200). Turned by 90
// degrees, half the height becomes the sideways shift and half the width the downward one: (2550 -
// 100, 3300 + 500) = (2450, 3800).
TEST(WatermarkAngle, OriginCentresTheTurnedText) {
  POINT across = WatermarkOrigin(0, 1000, 200, kPageWidth, kPageHeight);
  EXPECT_EQ(across.x, (kPageWidth - 1000) / 2);
  EXPECT_EQ(across.y, (kPageHeight - 200) / 2);
  // Upright: the text rises from below the middle, its top to the left of it.
  POINT upright = WatermarkOrigin(90, 1000, 200, kPageWidth, kPageHeight);
  EXPECT_EQ(upright.x, kPageWidth / 2 - 100);
  EXPECT_EQ(upright.y, kPageHeight / 2 + 500);
}

// Windows counts the bias in minutes west of UTC, so the sign is turned: 300 west becomes -300.
// With daylight saving on, 60 minutes are added after that, giving -240.
TEST(DevModeStamp, TimeZoneInMinutesEast) {
  EXPECT_EQ(TimeZoneStamp(300, false), -300);
  EXPECT_EQ(TimeZoneStamp(-330, false), 330);
  EXPECT_EQ(TimeZoneStamp(0, false), 0);
  // Daylight saving takes an hour off the westward offset.
  EXPECT_EQ(TimeZoneStamp(300, true), -240);
}

// The answer is the third argument, 7, and not the fourth, 9.
TEST(DevModeStamp, InstructionsPageFunctionCountsItsPageAsAdded) { EXPECT_EQ(NonPropPageSheet(nullptr, 0, 7, 9), 7); }

// Puts a little-endian 32-bit value together byte by byte, so the offset needs no alignment. The
// caller makes sure that four bytes from the offset on exist.
uint32_t Word32(const uint8_t* bytes, size_t at) {
  return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
         uint32_t(bytes[at + 3]) << 24;
}

class DocumentEventTest : public InstanceTest {
 protected:
  // A failed assertion here skips the test body, but TearDown still runs, which is why TearDown
  // checks the DC before deleting it.
  void SetUp() override {
    InstanceTest::SetUp();
    printer_ = Open();
    GUIInstance* bound = server_->GetUIInstance(new GPrinterIdentity(printer_, RWWString(kPrinter), nullptr), &id_);
    // The server answers with the general instance type; the document events and the watermark are
    // reached through the driver type, so an instance of another kind must stop the test here.
    instance_ = dynamic_cast<GUIDriverInstance*>(bound);
    ASSERT_NE(instance_, nullptr);
    dc_ = GdiHostCreatePrinterDc(kPageWidth, kPageHeight, kDpi, 1);
    ASSERT_NE(dc_, nullptr);
    Win32HostSetUserName(u"jdoe");
  }
  // The time zone bias and the daylight flag are host settings outside the fixture, so they are
  // put back for the tests that follow. The user name needs no reset, as SetUp sets it each time.
  void TearDown() override {
    if (dc_) DeleteDC(dc_);
    EngHostSetTimeZoneBias(0);
    Win32HostSetDaylightSaving(false);
    InstanceTest::TearDown();
  }

  // Both size arguments are passed as 0; the tests hand over the buffers by pointer alone.
  INT Event(INT event, PVOID input = nullptr, PVOID output = nullptr) {
    return instance_->DocumentEvent(printer_, dc_, event, 0, input, 0, output);
  }
  // The creation of the DC with the printer's default DEVMODE: job settings made.
  void Create() {
    DOCEVENT_CREATEDCPRE create{nullptr, nullptr, nullptr, FALSE};
    // Starts as a pointer that isn't null, so that the check for null below proves the event wrote
    // its answer. With a null start, an event that left the output alone would pass too.
    DEVMODEW* copy = reinterpret_cast<DEVMODEW*>(1);
    ASSERT_EQ(Event(DOCUMENTEVENT_CREATEDCPRE, &create, &copy), 1);
    ASSERT_EQ(copy, nullptr);
    ASSERT_EQ(Event(DOCUMENTEVENT_CREATEDCPOST, &copy), 1);
    // The job settings are what Find and the setters work on. An assertion that fails in a helper
    // leaves the helper only, and the calling test goes on.
    ASSERT_NE(instance_->GetJobSettings(), nullptr);
  }
  // Needs Create to have run, because the job settings are used here without a null check.
  MPersistentObject* Find(int32_t key) { return instance_->GetJobSettings()->FindByKey(key); }
  // Changes the value under the key, or adds one when the parent has no value attribute there.
  // Tests can thus set options that the default settings leave out.
  void SetValue(MPersistentObject* parent, int32_t key, int16_t value) {
    ASSERT_NE(parent, nullptr);
    auto* attribute = DynCast<GValueAttribute>(parent->FindByKey(key));
    if (attribute) {
      attribute->SetValue(value);
    } else {
      parent->AddChild(new GValueAttribute(value, key));
    }
  }
  // Unlike SetValue this expects the string to be there already, and fails the test when it is
  // missing.
  void SetString(MPersistentObject* parent, int32_t key, const char* text) {
    ASSERT_NE(parent, nullptr);
    auto* attribute = DynCast<GStringAttribute>(parent->FindByKey(key));
    ASSERT_NE(attribute, nullptr);
    attribute->SetValue(text);
  }
  // A watermark of the printer's list.
  void AddWatermark(const char* name, const char* text, int16_t style, int16_t size, int16_t angleMode, int16_t red,
                    int16_t green, int16_t blue, int16_t shade) {
    MPersistentObject* list = Find(keys::streamoptions::kWatermarks);
    ASSERT_NE(list, nullptr);
    // The entry carries the full set of attributes, and those the tests don't vary are fixed:
    // character set 0, width 0 and custom angle 0. Red, green and blue are switches of 0 or 1, and
    // the strength of the colour comes from the shade alone.
    auto* item = new GAttributeComposite(keys::watermark::kItem);
    item->AddChild(new GStringAttribute(name, keys::watermark::kName));
    item->AddChild(new GStringAttribute(text, keys::watermark::kText));
    item->AddChild(new GStringAttribute("Arial", keys::watermark::kFaceName));
    item->AddChild(new GValueAttribute(0, keys::watermark::kCharacterSet));
    item->AddChild(new GValueAttribute(style, keys::watermark::kStyle));
    item->AddChild(new GValueAttribute(size, keys::watermark::kSize));
    item->AddChild(new GValueAttribute(0, keys::watermark::kWidth));
    item->AddChild(new GValueAttribute(angleMode, keys::watermark::kAngleMode));
    item->AddChild(new GValueAttribute(0, keys::watermark::kCustomAngle));
    item->AddChild(new GValueAttribute(red, keys::watermark::kRed));
    item->AddChild(new GValueAttribute(green, keys::watermark::kGreen));
    item->AddChild(new GValueAttribute(blue, keys::watermark::kBlue));
    item->AddChild(new GValueAttribute(shade, keys::watermark::kLevel));
    list->AddChild(item);
  }
  // The document's choice: which pages (0 every one, 1 the first) and the name.
  void Choose(int16_t pages, const char* name) {
    // Works on the job attributes inside the job settings, so Create comes first. Set it before
    // StartDocument, as the tests do. Besides 0 and 1, the value 2 for the pages means no
    // watermark at all.
    MPersistentObject* job = Find(keys::settings::kJobAttributes);
    ASSERT_NE(job, nullptr);
    MPersistentObject* choice = job->FindByKey(keys::job::kPeripheralSet);
    SetValue(choice, keys::job::kPeripheralSource, pages);
    SetValue(choice, keys::job::kPeripheralKind, 0);
    SetString(choice, keys::job::kPeripheralName, name);
  }
  // Returns a copy of the recording so far, so a list taken earlier doesn't grow with later calls.
  std::vector<GdiPrinterCall> Calls() {
    std::vector<GdiPrinterCall> calls;
    EXPECT_TRUE(GdiHostGetPrinterCalls(dc_, &calls));
    return calls;
  }
  // The calls made from `from` on.
  std::vector<GdiPrinterCall> CallsFrom(size_t from) {
    std::vector<GdiPrinterCall> calls = Calls();
    // The start is capped at the number of calls, so a position past the end gives an empty list
    // and not an invalid range.
    return std::vector<GdiPrinterCall>(calls.begin() + std::ptrdiff_t(std::min(from, calls.size())), calls.end());
  }
  size_t TextCalls(const std::vector<GdiPrinterCall>& calls) {
    size_t count = 0;
    // Counts by the recorded name, which leaves out the escapes around the text and any drawing
    // recorded under another name.
    for (const GdiPrinterCall& call : calls) count += call.name == "ExtTextOutW" ? 1 : 0;
    return count;
  }
  void StartDocument() {
    // Sends both halves of a document start; the first answers 1 and the second 0. It can be
    // called again on the same DC to begin another document.
    DOCINFOW document{sizeof(DOCINFOW), u"Report", nullptr, nullptr, 0};
    ASSERT_EQ(Event(DOCUMENTEVENT_STARTDOC, &document), 1);
    ASSERT_EQ(Event(DOCUMENTEVENT_STARTDOCPOST), 0);
  }
  // One page: its start and its end, answered 1 each.
  void Page() {
    EXPECT_EQ(Event(DOCUMENTEVENT_STARTPAGE), 1);
    EXPECT_EQ(Event(DOCUMENTEVENT_ENDPAGE), 1);
  }

  HANDLE printer_ = nullptr;
  uint32_t id_ = 0;
  GUIDriverInstance* instance_ = nullptr;
  HDC dc_ = nullptr;
};

TEST_F(DocumentEventTest, AnswersByEvent) {
  Create();
  // The reset events take a pointer to the DEVMODE pointer. Here that inner pointer is null,
  // standing for a reset without settings.
  DEVMODEW* none = nullptr;
  DEVMODEW* copy = nullptr;
  EXPECT_EQ(Event(DOCUMENTEVENT_RESETDCPRE, &none, &copy), 1);
  EXPECT_EQ(Event(DOCUMENTEVENT_RESETDCPOST, &copy), 1);
  DOCINFOW document{sizeof(DOCINFOW), u"Report", nullptr, nullptr, 0};
  // The events go to one instance in the order of a print job, and the DC's deletion comes last.
  // The entry with 0x10000 set expects the same answer as a plain page start, so bits above the
  // low 16 must not change which event is meant.
  const struct {
    INT event;
    PVOID input;
    INT answer;
  } cases[] = {
      {DOCUMENTEVENT_STARTDOC, &document, 1},
      {DOCUMENTEVENT_STARTDOCPOST, nullptr, 0},
      {DOCUMENTEVENT_STARTPAGE, nullptr, 1},
      {DOCUMENTEVENT_ENDPAGE, nullptr, 1},
      {DOCUMENTEVENT_ESCAPE, nullptr, 0},
      {DOCUMENTEVENT_ENDDOC, nullptr, 0},
      {DOCUMENTEVENT_ENDDOCPOST, nullptr, 0},
      {DOCUMENTEVENT_ABORTDOC, nullptr, 0},
      {14, nullptr, 0},
      {0x10000 | DOCUMENTEVENT_STARTPAGE, nullptr, 1},
      {DOCUMENTEVENT_DELETEDC, nullptr, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.event);
    EXPECT_EQ(Event(c.event, c.input), c.answer);
  }
}

TEST_F(DocumentEventTest, CreationCopiesAPublicDevModeInto264BytesWithTheStamp) {
  Create();
  instance_->SetAppFlags(0x12345678);
  // A DEVMODE of the public part only, its tail beyond the 220 bytes marked.
  std::vector<uint8_t> devmode(300, 0xAB);
  std::fill(devmode.begin(), devmode.begin() + 220, uint8_t(0x11));
  // Bytes 68 and 69 are dmSize and bytes 70 and 71 are dmDriverExtra, both little-endian. This
  // gives 220 public bytes and no driver part.
  devmode[68] = 220;
  devmode[69] = 0;
  devmode[70] = 0;
  devmode[71] = 0;
  struct Case {
    LONG bias;
    bool daylight;
    int16_t stamp;
  };
  // The third case has daylight saving on and a bias of 240, and still expects -240: the hour must
  // not be taken off a second time, which would give -180.
  for (const Case& c : {Case{300, false, -300}, Case{-330, false, 330}, Case{240, true, -240}}) {
    SCOPED_TRACE(c.bias);
    EngHostSetTimeZoneBias(c.bias);
    Win32HostSetDaylightSaving(c.daylight);
    // The last member is FALSE for a real device context; TRUE, used further down, asks for an
    // information context.
    DOCEVENT_CREATEDCPRE create{nullptr, nullptr, reinterpret_cast<DEVMODEW*>(devmode.data()), FALSE};
    DEVMODEW* copy = nullptr;
    ASSERT_EQ(Event(DOCUMENTEVENT_CREATEDCPRE, &create, &copy), 1);
    ASSERT_NE(copy, nullptr);
    const auto* bytes = reinterpret_cast<const uint8_t*>(copy);
    EXPECT_EQ(std::memcmp(bytes, devmode.data(), 220), 0);
    // Nothing past the caller's 220 bytes is read: the room up to the stamp is zero.
    for (size_t i = 220; i < 256; ++i) ASSERT_EQ(bytes[i], 0) << i;
    // The layout checked is 220 bytes from the caller, zeros up to 256, four bytes of application
    // flags, two of time zone and two zeros, 264 in all.
    EXPECT_EQ(Word32(bytes, 256), 0x12345678u);
    // The stamp is signed and stored low byte first: -300 is 0xFED4, kept as D4 then FE. The cast
    // to 16 bits brings the sign back.
    EXPECT_EQ(int16_t(bytes[260] | bytes[261] << 8), c.stamp);
    EXPECT_EQ(bytes[262], 0);
    EXPECT_EQ(bytes[263], 0);
    // Each pre event is followed by its post event with the same copy before the next round
    // begins.
    EXPECT_EQ(Event(DOCUMENTEVENT_CREATEDCPOST, &copy), 1);
  }
  // An information context gets the copy without the stamp; a reset always stamps.
  DOCEVENT_CREATEDCPRE info{nullptr, nullptr, reinterpret_cast<DEVMODEW*>(devmode.data()), TRUE};
  DEVMODEW* copy = nullptr;
  ASSERT_EQ(Event(DOCUMENTEVENT_CREATEDCPRE, &info, &copy), 1);
  // The whole room from 220 to 264 must be zero here, although the application flags are still set
  // on the instance.
  for (size_t i = 220; i < 264; ++i) ASSERT_EQ(reinterpret_cast<const uint8_t*>(copy)[i], 0) << i;
  EXPECT_EQ(Event(DOCUMENTEVENT_CREATEDCPOST, &copy), 1);
  DEVMODEW* given = reinterpret_cast<DEVMODEW*>(devmode.data());
  // A reset takes a pointer to the pointer, where the creation takes a structure that holds it.
  ASSERT_EQ(Event(DOCUMENTEVENT_RESETDCPRE, &given, &copy), 1);
  EXPECT_EQ(Word32(reinterpret_cast<const uint8_t*>(copy), 256), 0x12345678u);
  EXPECT_EQ(Event(DOCUMENTEVENT_RESETDCPOST, &copy), 1);
}

TEST_F(DocumentEventTest, APostEventWithADevModeTheInstanceRefusesAnswersFailure) {
  Create();
  std::vector<uint8_t> devmode(220, 0);
  // Sets dmSize to 10, less than the fixed fields of a DEVMODE need. The pre event still answers
  // 1, and the refusal shows at the post event as -1.
  devmode[68] = 10;  // a header that counts 10 bytes
  DOCEVENT_CREATEDCPRE create{nullptr, nullptr, reinterpret_cast<DEVMODEW*>(devmode.data()), FALSE};
  DEVMODEW* copy = nullptr;
  ASSERT_EQ(Event(DOCUMENTEVENT_CREATEDCPRE, &create, &copy), 1);
  EXPECT_EQ(Event(DOCUMENTEVENT_CREATEDCPOST, &copy), -1);
}

TEST_F(DocumentEventTest, DocumentStartSendsTheNamesThatCanBeRead) {
  Create();
  SetRegistryDword(HKEY_LOCAL_MACHINE, u"Unused", u"Unused", 0);
  const std::u16string computerKey = u"System\\CurrentControlSet\\Control\\ComputerName\\ComputerName";
  std::vector<uint8_t> name;
  // The registry keeps strings as UTF-16, so each character becomes two bytes, low byte first, and
  // the terminator two zeros. "PC-7" takes 10 bytes.
  for (char16_t c : std::u16string(u"PC-7")) {
    name.push_back(uint8_t(c));
    name.push_back(0);
  }
  name.insert(name.end(), {0, 0});
  ASSERT_EQ(Win32HostSetRegistryValue(HKEY_LOCAL_MACHINE, computerKey, u"ComputerName", REG_SZ, name), ERROR_SUCCESS);
  StartDocument();
  std::vector<GdiPrinterCall> calls = Calls();
  ASSERT_EQ(calls.size(), 2u);  // no domain in the registry: no domain escape
  EXPECT_EQ(calls[0].name, "ExtEscape");
  EXPECT_EQ(uint32_t(calls[0].escape), 0x303EB8EFu);
  // The names go out with one byte for each of these characters and a closing zero, unlike the
  // two-byte form in the registry.
  EXPECT_EQ(calls[0].input, (std::vector<BYTE>{'j', 'd', 'o', 'e', 0}));
  // An output size of 0 shows that the escape expects no answer back.
  EXPECT_EQ(calls[0].outputSize, 0);
  EXPECT_EQ(uint32_t(calls[1].escape), 0x303EB8ECu);
  EXPECT_EQ(calls[1].input, (std::vector<BYTE>{'P', 'C', '-', '7', 0}));

  // A user name longer than 42 characters is cut to 42, and the job still names its user; a cut
  // that would split a surrogate pair leaves the whole pair out.
  struct LongName {
    std::u16string name;
    std::vector<BYTE> sent;
  } names[] = {
      {std::u16string(42, u'u'), std::vector<BYTE>(42, 'u')},
      {std::u16string(43, u'u'), std::vector<BYTE>(42, 'u')},
      {std::u16string(40, u'a') + u"bcdefghij", std::vector<BYTE>(40, 'a')},
      {std::u16string(41, u'a') + u"\U0001F600z", std::vector<BYTE>(41, 'a')},
  };
  // The 49-character name is cut to 40 letters a plus b and c, which are added here. This must
  // come before the loop puts the closing zero on each expected name. In the last case the pair
  // would take places 42 and 43, so 41 characters are left.
  names[2].sent.insert(names[2].sent.end(), {'b', 'c'});
  for (LongName& entry : names) {
    entry.sent.push_back(0);
    Win32HostSetUserName(entry.name);
    // Earlier starts are still in the recording, so the comparison begins after them.
    const size_t before = Calls().size();
    StartDocument();
    std::vector<GdiPrinterCall> again = CallsFrom(before);
    ASSERT_EQ(again.size(), 2u) << entry.name.size();
    EXPECT_EQ(uint32_t(again[0].escape), 0x303EB8EFu);
    EXPECT_EQ(again[0].input, entry.sent) << entry.name.size();
  }
}

TEST_F(DocumentEventTest, PageEndDrawsTheWatermarkBetweenItsEscapesInAStateOfItsOwn) {
  Create();
  // A second entry that must not be drawn: the choice goes by name, not by position in the list.
  AddWatermark("Draft", "DRAFT", 0, 10, 0, 0, 0, 0, 0);
  // Style 0x0F turns on bold, italic, underline and strikeout together, angle mode 2 is upright,
  // and red at shade 255 gives the tint (255, 232, 232).
  AddWatermark("Confidential", "Confidential", 0x0F, 72, 2, 1, 0, 0, 255);
  Choose(0, "Confidential");
  StartDocument();
  // The application's own state, which the watermark must leave as it found it.
  SetGraphicsMode(dc_, GM_ADVANCED);
  // These settings differ from what the watermark needs, so a watermark that doesn't set its own
  // state, or doesn't restore the application's, fails the checks below.
  SetTextAlign(dc_, TA_BASELINE | TA_CENTER);
  SetViewportOrgEx(dc_, 30, 40, nullptr);
  const size_t before = Calls().size();
  Page();
  std::vector<GdiPrinterCall> calls = CallsFrom(before);
  // One page makes exactly three calls: the opening escape, the text and the closing escape.
  ASSERT_EQ(calls.size(), 3u);
  const COLORREF colour = RGB(255, 232, 232);
  // The record is 12 bytes: four fixed ones, a 32-bit 1 to open or 0 to close, and the colour as a
  // COLORREF, so red comes first as 0xFF.
  const std::vector<BYTE> on{0x57, 0x54, 0x4D, 0x4B, 1, 0, 0, 0, 0xFF, 0xE8, 0xE8, 0};
  const std::vector<BYTE> off{0x57, 0x54, 0x4D, 0x4B, 0, 0, 0, 0, 0xFF, 0xE8, 0xE8, 0};
  EXPECT_EQ(uint32_t(calls[0].escape), 0x303EB8EDu);
  EXPECT_EQ(calls[0].input, on);
  const GdiPrinterCall& text = calls[1];
  EXPECT_EQ(text.name, "ExtTextOutW");
  EXPECT_EQ(text.text, std::basic_string<WCHAR>(u"Confidential"));
  EXPECT_EQ(text.graphicsMode, GM_COMPATIBLE);
  EXPECT_EQ(text.viewportOrg.x, 0);
  EXPECT_EQ(text.viewportOrg.y, 0);
  EXPECT_EQ(text.windowOrg.x, 0);
  EXPECT_EQ(text.textAlign, TA_LEFT | TA_TOP);
  EXPECT_EQ(text.savedStates, 2);  // the page's state, then the clip's
  EXPECT_EQ(text.textColor, colour);
  EXPECT_EQ(text.backMode, TRANSPARENT);
  EXPECT_EQ(text.font.lfWeight, 700);
  EXPECT_EQ(text.font.lfItalic, 1);
  EXPECT_EQ(text.font.lfUnderline, 1);
  EXPECT_EQ(text.font.lfStrikeOut, 1);
  EXPECT_EQ(text.font.lfCharSet, 0);
  EXPECT_EQ(text.font.lfOutPrecision, OUT_TT_PRECIS);
  EXPECT_EQ(text.font.lfHeight, -600);  // 72 points at 600 dots an inch
  // GDI counts escapement and orientation in tenths of a degree, so 90 degrees is 900.
  EXPECT_EQ(text.font.lfEscapement, 900);
  EXPECT_EQ(text.font.lfOrientation, 900);
  EXPECT_EQ(std::u16string(text.font.lfFaceName), u"Arial");
  // Upright text centred on the page: its top left lies left of and below the middle.
  ASSERT_FALSE(text.points.empty());
  EXPECT_LT(text.points[0].x, kPageWidth / 2);
  EXPECT_GT(text.points[0].y, kPageHeight / 2);
  EXPECT_EQ(instance_->GetWatermark()->position.x, text.points[0].x);
  EXPECT_EQ(uint32_t(calls[2].escape), 0x303EB8EDu);
  EXPECT_EQ(calls[2].input, off);
  EXPECT_EQ(calls[2].textColor, 0u) << "the text colour is given back before the closing escape";

  // Afterwards the application draws with its own state again.
  TextOutW(dc_, 100, 100, u"x", 1);
  // Skips the three calls of the page, leaving just the application's own text.
  std::vector<GdiPrinterCall> after = CallsFrom(before + 3);
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0].graphicsMode, GM_ADVANCED);
  EXPECT_EQ(after[0].textAlign, TA_BASELINE | TA_CENTER);
  EXPECT_EQ(after[0].viewportOrg.x, 30);
  EXPECT_EQ(after[0].savedStates, 0);

  // Every page carries it.
  Page();
  Page();
  // One page before the application's text and two after it make three. The application's TextOutW
  // doesn't add to the count.
  EXPECT_EQ(TextCalls(CallsFrom(before)), 3u);
}

TEST_F(DocumentEventTest, FirstPageOnlyAndGrey) {
  Create();
  AddWatermark("Confidential", "Confidential", 0, 48, 1, 0, 0, 1, 90);
  Choose(1, "Confidential");
  // With this value set to 1 the channels no longer matter: blue at shade 90 would be (90, 90,
  // 255), and (90, 90, 90) is expected.
  SetValue(Find(keys::settings::kJobAttributes), 585, 1);
  StartDocument();
  const size_t before = Calls().size();
  Page();
  Page();
  Page();
  std::vector<GdiPrinterCall> calls = CallsFrom(before);
  ASSERT_EQ(TextCalls(calls), 1u);
  // Index 1 is the text, since the opening escape comes before it.
  EXPECT_EQ(calls[1].textColor, RGB(90, 90, 90));
  // Angle mode 1 on a 5100 by 6600 page gives 52 degrees, which is 520 in tenths.
  EXPECT_EQ(calls[1].font.lfEscapement, 520);  // up the page's diagonal
  EXPECT_EQ(calls[1].font.lfWeight, 0);
  // A new document starts counting its pages again.
  StartDocument();
  const size_t second = Calls().size();
  Page();
  Page();
  EXPECT_EQ(TextCalls(CallsFrom(second)), 1u);
}

TEST_F(DocumentEventTest, NothingIsDrawnWithoutAWatermarkOfThatNameOrASavedState) {
  Create();
  AddWatermark("Confidential", "Confidential", 0, 48, 0, 0, 0, 0, 0);
  struct Case {
    const char* what;
    int16_t pages;
    const char* name;
    bool failSave;
  };
  for (const Case& c :
       {Case{"a name no entry carries", 0, "Secret", false}, Case{"no watermark chosen", 0, "", false},
        Case{"pages 2: no watermark", 2, "Confidential", false}, Case{"SaveDC fails", 0, "Confidential", true}}) {
    SCOPED_TRACE(c.what);
    Choose(c.pages, c.name);
    GdiHostFailSaveDc(dc_, c.failSave ? TRUE : FALSE);
    StartDocument();
    const size_t before = Calls().size();
    Page();
    // The recording must stay empty, so a page without a watermark sends neither text nor the two
    // escapes.
    EXPECT_TRUE(CallsFrom(before).empty());
  }
  // The last case left the failure switched on. It has to go, or the next check would pass because
  // of SaveDC and not because of the name.
  GdiHostFailSaveDc(dc_, FALSE);
  // A chosen name that is not the entry's exactly draws nothing either.
  Choose(0, "confidential");
  StartDocument();
  const size_t before = Calls().size();
  Page();
  EXPECT_EQ(instance_->GetWatermarkMode(), 0);
  EXPECT_TRUE(CallsFrom(before).empty());
}

TEST_F(DocumentEventTest, DocumentEndSendsTheDuplexRecordOnlyForManualDuplex) {
  Create();
  StartDocument();
  size_t before = Calls().size();
  EXPECT_EQ(Event(DOCUMENTEVENT_ENDDOC), 0);
  EXPECT_TRUE(CallsFrom(before).empty()) << "one-sided: no record";

  // Setting duplex alone must not bring the record; it takes the manual duplex option below as
  // well. Both are set on the job settings themselves, not on the job attributes inside them.
  SetValue(instance_->GetJobSettings(), keys::document::kDuplex, 2);
  before = Calls().size();
  EXPECT_EQ(Event(DOCUMENTEVENT_ENDDOC), 0);
  EXPECT_TRUE(CallsFrom(before).empty()) << "duplex without manual duplex: no record";

  SetValue(instance_->GetJobSettings(), keys::options::kManualDuplex, 1);
  before = Calls().size();
  EXPECT_EQ(Event(DOCUMENTEVENT_ENDDOC), 0);
  std::vector<GdiPrinterCall> calls = CallsFrom(before);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(uint32_t(calls[0].escape), 0x303EB8EEu);
  // The record is 12 bytes: four fixed ones, then the 32-bit values 1 and 0.
  EXPECT_EQ(calls[0].input, (std::vector<BYTE>{0x4D, 0x55, 0x44, 0x58, 1, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(calls[0].outputSize, 0);
}

}  // namespace
