// The PCL 5e generator: construction, copies, the stored form, the output path into the
// channel, and the cursor and orientation commands every other part shares.
#include "engine/pcl5e/pcl5e.h"

#include "engine/core/capabilities.h"
#include "engine/core/command.h"
#include "engine/core/configuration.h"
#include "engine/core/document_command.h"
#include "engine/core/error_command.h"
#include "engine/core/page_command.h"
#include "engine/core/state_merge.h"
#include "engine/graphics/color_paint.h"
#include "engine/graphics/palette.h"
#include "engine/pcl5e/pcl5e_downloaded_font_cache.h"
#include "engine/pcl5e/pcl_pattern.h"
#include "engine/pcl5e/soft_font_code_map.h"
#include "engine/services/output_channel.h"

TRV_DEFINE_CLASS(GPcl5e, GPdlGenerator);

// Passes the bytes to the owning generator, so they go through the length test and the polling of
// WriteToChannel.
GStatus GPcl5e::ChannelSink::Write(const uint8_t* data, int32_t length) { return owner_->WriteToChannel(data, length); }

// The capabilities are looked up in the configuration, which the base constructor has to set up
// first.
GPcl5e::GPcl5e() : GPdlGenerator(keys::peripherals::kGenerator) {
  MakePatternCache();
  MakeFontObjects();
  ReadCapabilities();
}

GPcl5e::GPcl5e(const RWCString& name, GState* defaultState, GConfiguration* configuration, int32_t key)
    : GPdlGenerator(name, defaultState, configuration, key) {
  MakePatternCache();
  MakeFontObjects();
  ReadCapabilities();
}

// Copies what the printer has been told, but not the objects behind it: paint and palette are
// duplicated, so each generator owns its own, while the pattern cache and the font objects are
// made anew. The capabilities are copied, not read again.
GPcl5e::GPcl5e(const GPcl5e& other)
    : GPdlGenerator(other),
      capabilities_(other.capabilities_),
      resolutionX_(other.resolutionX_),
      resolutionY_(other.resolutionY_),
      logicalPage_(other.logicalPage_),
      rasterFlag_(other.rasterFlag_),
      ditherWidth_(other.ditherWidth_),
      pageCounter_(other.pageCounter_),
      duplexSent_(other.duplexSent_),
      paperIdSent_(other.paperIdSent_),
      paperSourceSent_(other.paperSourceSent_),
      orientation_(other.orientation_),
      orientationSent_(other.orientationSent_),
      mediaTypeSent_(other.mediaTypeSent_),
      cursorX_(other.cursorX_),
      cursorY_(other.cursorY_),
      cursorXUnknown_(other.cursorXUnknown_),
      cursorYUnknown_(other.cursorYUnknown_),
      userPatternId_(other.userPatternId_),
      colourMode_(other.colourMode_),
      colourCapability_(other.colourCapability_),
      gl2_(other.gl2_),
      brushColourPaint_(other.brushColourPaint_ ? new GColorPaint(*other.brushColourPaint_) : nullptr),
      patternIndependent_(other.patternIndependent_),
      penColourSent_(other.penColourSent_),
      brushColourSent_(other.brushColourSent_),
      presentationPending_(other.presentationPending_),
      paletteMode_(other.paletteMode_),
      keptPalette_(other.keptPalette_ ? new GPaletteTable(*other.keptPalette_) : nullptr),
      sameRendering_(other.sameRendering_) {
  // The copy has a writer of its own, so the formatter's variables A to H are carried over one by
  // one.
  for (char name = 'A'; name <= 'H'; ++name) {
    writer_.Formatter().SetVariable(name, other.writer_.Formatter().GetVariable(name));
  }
  writer_.RestoreState(other.writer_.PeekError(), other.writer_.IsWritingEnabled());
  MakePatternCache();
  MakeFontObjects();
}

// The test for self-assignment matters: without it the generator would throw away its own pattern
// cache, font objects and text state.
GPcl5e& GPcl5e::operator=(const GPcl5e& other) {
  if (this == &other) return *this;
  GPdlGenerator::operator=(other);
  capabilities_ = other.capabilities_;
  resolutionX_ = other.resolutionX_;
  resolutionY_ = other.resolutionY_;
  logicalPage_ = other.logicalPage_;
  rasterFlag_ = other.rasterFlag_;
  ditherWidth_ = other.ditherWidth_;
  pageCounter_ = other.pageCounter_;
  duplexSent_ = other.duplexSent_;
  paperIdSent_ = other.paperIdSent_;
  paperSourceSent_ = other.paperSourceSent_;
  orientation_ = other.orientation_;
  orientationSent_ = other.orientationSent_;
  mediaTypeSent_ = other.mediaTypeSent_;
  // The medium is not taken over from the other generator; the pointer starts empty, as after
  // Reset.
  currentMedia_ = nullptr;
  cursorX_ = other.cursorX_;
  cursorY_ = other.cursorY_;
  cursorXUnknown_ = other.cursorXUnknown_;
  cursorYUnknown_ = other.cursorYUnknown_;
  userPatternId_ = other.userPatternId_;
  colourMode_ = other.colourMode_;
  colourCapability_ = other.colourCapability_;
  gl2_ = other.gl2_;
  // The duplicate is made before reset deletes the old paint, and neither generator ever points at
  // the other's.
  brushColourPaint_.reset(other.brushColourPaint_ ? new GColorPaint(*other.brushColourPaint_) : nullptr);
  patternIndependent_ = other.patternIndependent_;
  penColourSent_ = other.penColourSent_;
  brushColourSent_ = other.brushColourSent_;
  presentationPending_ = other.presentationPending_;
  paletteMode_ = other.paletteMode_;
  keptPalette_.reset(other.keptPalette_ ? new GPaletteTable(*other.keptPalette_) : nullptr);
  sameRendering_ = other.sameRendering_;
  writer_.NewStream();
  writer_.RestoreState(other.writer_.PeekError(), other.writer_.IsWritingEnabled());
  MakePatternCache();
  MakeFontObjects();
  // The new cache holds no soft font: nothing is selected.
  ResetTextState();
  return *this;
}

GPcl5e::~GPcl5e() = default;

// The size has to agree with what saveGuts writes, so a field added to SaveFields changes this
// number as well.
RWspace GPcl5e::binaryStoreSize() const { return GPdlGenerator::binaryStoreSize() + 24; }

// Compares the base part, the user pattern id, the colour settings and the cursor. The GL/2 state,
// the resolutions and the capabilities do not count, so equal generators may still differ in what
// they have sent. Comparing isA keeps a derived class from equalling its base.
bool GPcl5e::IsEqualTo(const MPersistentObject* other) const {
  if (other == this) return true;
  const GPcl5e* generator = DynCast<GPcl5e>(other);
  if (!generator || other->isA() != isA() || !GPdlGenerator::IsEqualTo(other)) return false;
  return userPatternId_ == generator->userPatternId_ && colourMode_ == generator->colourMode_ &&
         colourCapability_ == generator->colourCapability_ && cursorX_ == generator->cursorX_ &&
         cursorY_ == generator->cursorY_ && cursorXUnknown_ == generator->cursorXUnknown_ &&
         cursorYUnknown_ == generator->cursorYUnknown_;
}

// One body for streams and files. The leading 1 is the version RestoreFields checks, and the order
// of the fields must be the same there. Cursor, GL/2 state and capabilities are not stored.
template <class Stream>
void GPcl5e::SaveFields(Stream& stream) const {
  stream << int32_t(1) << userPatternId_ << uint16_t(writer_.PeekError()) << int32_t(writer_.IsWritingEnabled())
         << resolutionX_ << resolutionY_ << colourMode_ << colourCapability_;
}

template <class Stream>
void GPcl5e::RestoreFields(Stream& stream) {
  // The base's restore dropped the font objects; a generator always has them.
  MakeFontObjects();
  // On a version it does not accept, the method stops with the fields below unchanged; the font
  // objects have been made by then.
  if (!ReadVersion(stream, 1)) return;
  uint16_t error = 0;
  int32_t writingEnabled = 1;
  stream >> userPatternId_ >> error >> writingEnabled >> resolutionX_ >> resolutionY_ >> colourMode_ >>
      colourCapability_;
  // The writer gets its new stream first and then the stored error and enabled flag, the same
  // order as in the assignment.
  writer_.NewStream();
  writer_.RestoreState(error, writingEnabled != 0);
  // What is not in the stored form is rebuilt: the pattern cache empty of earlier work, the
  // capabilities from the configuration the base has restored.
  MakePatternCache();
  ReadCapabilities();
  ResetTextState();
}

// The base's part comes first, and restoreGuts reads in the same order.
void GPcl5e::saveGuts(RWvostream& stream) const {
  GPdlGenerator::saveGuts(stream);
  SaveFields(stream);
}

void GPcl5e::saveGuts(RWFile& file) const {
  GPdlGenerator::saveGuts(file);
  SaveFields(file);
}

void GPcl5e::restoreGuts(RWvistream& stream) {
  GPdlGenerator::restoreGuts(stream);
  RestoreFields(stream);
}

void GPcl5e::restoreGuts(RWFile& file) {
  GPdlGenerator::restoreGuts(file);
  RestoreFields(file);
}

// Hands itself to the handler's method for this generator type; having no handler counts as
// success.
GStatus GPcl5e::SendToHandler(GPeripheral* handler) { return handler ? handler->SetPcl5e(this) : kStatusOk; }

void GPcl5e::ConfigurationChanged(GPeripheral* peripheral) {
  // The generator and its children read and change one current and one default state, as the
  // printer and its stages do.
  ShareMergedStates(*this);
  GPdlGenerator::ConfigurationChanged(peripheral);
}

// Brings the generator to the start of a job. The fresh GL/2 state also drops the cached polygon
// and sets the transparencies back to those the printer's own reset leaves. Capabilities are read
// last, from the configuration as it then stands.
void GPcl5e::Reset() {
  GPdlGenerator::Reset();
  ResetPollSchedule();
  logicalPage_ = 0;
  rasterFlag_ = 1;
  userPatternId_ = 1;
  currentMedia_ = nullptr;
  mediaTypeSent_ = RWCString();
  // The printer's GL/2 state is unknown again: a new set-up, nothing stored or pending.
  gl2_ = GPcl5eGL2State();
  ResetJobCaches();
  patternIndependent_ = 0;
  ResetFillPageState();
  presentationPending_ = 1;
  paletteMode_ = 10;
  keptPalette_.reset();
  writer_.Reset();
  MakePatternCache();
  MakeFontObjects();
  ReadCapabilities();
}

// Forgets what the printer was told, so that the next commands go out even if their values repeat.
// The -1 differs from any real orientation code, and the unknown flags make SetCursor send both
// coordinates.
void GPcl5e::ResetJobCaches() {
  pageCounter_ = 0;
  paperIdSent_ = -1;
  paperSourceSent_ = -1;
  orientationSent_ = -1;
  cursorXUnknown_ = 1;
  cursorYUnknown_ = 1;
}

// The advances are cleared together with the fonts they belong to. The two classes created here
// are what the casts in GetSoftFontCodeMap and GetDownloadedFontCache rely on.
void GPcl5e::MakeFontObjects() {
  printerAdvances_.Clear();
  SetCodeMap(new GSoftFontCodeMap);
  SetFontCache(new GPcl5eDownloadedFontCache);
}

GStatus GPcl5e::ReleaseDownloadedFonts() {
  GDownloadedFontCache* cache = GetFontCache();
  return cache ? cache->ReleaseAll() : kStatusOk;
}

GSoftFontCodeMap* GPcl5e::GetSoftFontCodeMap() const { return static_cast<GSoftFontCodeMap*>(GetCodeMap()); }

// The cast is unchecked: it holds as long as the cache set is the one from MakeFontObjects.
GPcl5eDownloadedFontCache* GPcl5e::GetDownloadedFontCache() const {
  return static_cast<GPcl5eDownloadedFontCache*>(GetFontCache());
}

// Gathers the capability set of this generator into one word, bit for bit: bits 0 and 3 set give
// 9. Clearing first means that a configuration without the set leaves every capability off.
void GPcl5e::ReadCapabilities() {
  capabilities_ = 0;
  MPersistentObject* sets = FindInConfiguration(keys::printer::kCapabilitySets);
  GCapabilities* own = sets ? DynCast<GCapabilities>(sets->FindByKey(capabilities::kPcl5eSet)) : nullptr;
  if (!own) return;
  for (uint32_t bit = 0; bit < 32; ++bit) {
    if (own->TestBit(bit)) capabilities_ |= 1u << bit;
  }
}

GStatus GPcl5e::WriteToChannel(const uint8_t* data, int32_t length) {
  // The test precedes the cast, since a negative length would turn into a huge unsigned one.
  return length > 0 ? WriteAndPoll(data, uint32_t(length)) : kStatusOk;
}

// Moves the PCL cursor, sending only the coordinates that change: from (100, 200) to (100, 250)
// only y goes out. GL/2 is left first because these are PCL commands.
void GPcl5e::SetCursor(int16_t x, int16_t y, int forceX, int forceY) {
  LeaveGL2(0);
  if (forceX || cursorXUnknown_) {
    cursorXUnknown_ = 0;
    // At 32767 the sum wraps to -32768, which still differs from x.
    cursorX_ = int16_t(x + 1);  // differs from x: the coordinate goes out
  }
  if (forceY || cursorYUnknown_) {
    cursorYUnknown_ = 0;
    cursorY_ = int16_t(y + 1);
  }
  bool sendX = cursorX_ != x;
  bool sendY = cursorY_ != y;
  // Stored even if nothing is sent; this also replaces the altered values set above.
  cursorX_ = x;
  cursorY_ = y;
  // Both moves share one escape sequence: the small x keeps it open and the capital Y ends it.
  if (sendX && sendY) {
    writer_.Template("#1B*p%fA%A0x%fB%A0Y", {x, y});
    return;
  }
  if (sendX) writer_.Template("#1B*p%fA%A0X", {x});
  if (sendY) writer_.Template("#1B*p%fA%A0Y", {y});
}

// Sends a code only when it differs from the last one. Unlike SetCursor it does not leave GL/2, so
// the printer must already be in PCL.
void GPcl5e::SetOrientation(int code) {
  if (code == orientationSent_) return;
  orientationSent_ = code;
  writer_.Template("#1B&l%fA%A0O", {code});
}

// Only the escape character counts; a line feed or a tab gives 0. The loop goes by the length, so
// a zero byte within the text does not end it.
int GPcl5e::ContainsControlChar(const RWCString& text) {
  for (size_t i = 0; i < text.length(); ++i) {
    if (uint8_t(text.data()[i]) == kPclEscape) return 1;
  }
  return 0;
}

// Sends nothing and reports success for every name. Fonts are released all together by
// ReleaseDownloadedFonts.
GStatus GPcl5e::RemoveFont(const RWCString&) { return kStatusOk; }
