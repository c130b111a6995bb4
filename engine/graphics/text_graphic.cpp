// Text commands: construction from positions or from byte strings, user-defined code ranges,
// preparation, equality and persistence.
#include "engine/graphics/text_graphic.h"

#include "engine/core/peripheral.h"
#include "engine/fonts/font.h"
#include "engine/fonts/text_escapements.h"
#include "engine/fonts/text_string.h"
#include "engine/graphics/owned_object.h"
#include "engine/graphics/text_spacing.h"

#include <vector>

// Builds the text commands, prepares them to outlive their caller's data, compares them, writes
// and reads them, and hands them to a peripheral. A text run is made either from character
// positions or from encoded bytes with optional advances; both ways end in an owned font, text and
// escapements. Text or escapements may be null after a failed allocation, so the methods test or
// pass on null pointers. Saving prepares the glyphs or codes first and then writes the fields in
// the order that restoring reads them.
TRV_DEFINE_CLASS(GTextStringGraphic, GGraphic);
TRV_DEFINE_CLASS(GTextGraphic, GGraphicComposite);
TRV_DEFINE_CLASS(GDownloadFace, GCommand);

namespace {

struct CodeRange {
  uint16_t low;
  uint16_t high;
};

// Both ends of a range belong to it.
bool InRanges(uint16_t code, const CodeRange* ranges, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (code >= ranges[i].low && code <= ranges[i].high) return true;
  }
  return false;
}

// Lead bytes of the double-byte code pages, by encoding tag.
bool IsLeadByte(int32_t encoding, uint8_t byte) {
  switch (encoding) {
    case 17:
      return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    case 18:
    case 20:
      return byte >= 0xA1 && byte <= 0xFE;
    case 19:
    case 21:
    case 23:
      return byte >= 0x81 && byte <= 0xFE;
    case 22:
      return byte >= 0x84 && byte <= 0xF9;
    default:
      return false;
  }
}

// These are the seven tags that IsLeadByte has ranges for; the two must change together.
bool IsDoubleByteEncoding(int32_t encoding) { return encoding >= 17 && encoding <= 23; }

// The advances of one axis: none when every coordinate equals the next.
GValueBuffer* AxisAdvances(const GPoint16* positions, uint16_t count, bool useX) {
  bool differs = false;
  // Written as i + 1 < count in 32 bits, so a count of 0 or 1 reads no position at all.
  for (uint32_t i = 0; i + 1 < count && !differs; ++i) {
    differs = useX ? positions[i].x != positions[i + 1].x : positions[i].y != positions[i + 1].y;
  }
  if (!differs) return nullptr;
  // Null tells the escapements that this axis does not move, and a failed allocation gives the
  // same answer. Otherwise the differences go to the front of the buffer: x values 10, 16, 25 give
  // 6 and 9.
  GValueBuffer* advances = GValueBuffer::CreateOwned(count, sizeof(int16_t));
  if (!advances) return nullptr;
  for (uint32_t i = 0; i + 1 < count; ++i) {
    const int32_t delta = useX ? positions[i + 1].x - positions[i].x : positions[i + 1].y - positions[i].y;
    advances->SignedWords()[i] = static_cast<int16_t>(delta);
  }
  return advances;
}

// The preparation modes' bits: glyph images (a bitmap font's, or a TrueType font's as images)
// and a TrueType font's glyphs.
constexpr int32_t kPrepareImagesMode = 1;
constexpr int32_t kPrepareOutlinesMode = 2;

// Mode 1 for a font of kind exactly 1, mode 2 for any other; unlike TextPreparationMode it never
// asks for both.
int32_t PreparationMode(const GFont* font) { return font->GetFontKind() == 1 ? 1 : 2; }

// A kept text's font prepares what the generator may send of it.  A TrueType face may go as
// glyph images too, where its generator takes them rather than its outline (PCL 5e places every
// character by its image; a PostScript job in the alternate font mode sends Type 3 fonts); a
// page played back from its file has no platform font left to render them, so the images are
// kept with the outlines wherever the generator may ask for them.  Rendering an image a page
// never prints costs a glyph rendering and makes every page's font file larger.
int32_t TextPreparationMode(const GFont* font) {
  // The kind is read as bits here. The bitmap bit alone asks for images; the bit together with
  // others asks for outlines, and for images too if the font may print that way; without the bit
  // it is outlines alone, 2 rather than 3.
  const int16_t kind = font->GetFontKind();
  if (kind == kBitmapKindBit) return kPrepareImagesMode;
  const bool images = (kind & kBitmapKindBit) && font->MayPrintAsGlyphImages();
  return kPrepareOutlinesMode | (images ? kPrepareImagesMode : 0);
}

// Two nulls count as equal and a null never equals an object. Identical pointers answer before
// IsEqualTo is called.
template <class T>
bool SameOrEqual(const T* a, const T* b) {
  if (a == b) return true;
  return a && b && a->IsEqualTo(b);
}

// The caller owns the result. A copy of another type than T is deleted and null returned, so a
// caller sees either a usable T or nothing.
template <class T>
T* CopyOf(const T* object) {
  if (!object) return nullptr;
  RWCollectable* copy = object->copy();
  T* typed = dynamic_cast<T*>(copy);
  if (!typed) delete copy;
  return typed;
}

}  // namespace

GTextStringGraphic::GTextStringGraphic(GFont* font, uint16_t* codes, int32_t codesOwned, int32_t encoding,
                                       const GPointList& positions, uint16_t count, MPersistentObject* attributes)
    : GGraphic(attributes, 0), font_(font) {
  // A list shorter than the count gives the characters it has positions for.
  const uint16_t usable = positions.Count() < count ? static_cast<uint16_t>(positions.Count()) : count;
  BuildFromPositions(codes, codesOwned, encoding, positions.Current(), usable);
}

GTextStringGraphic::GTextStringGraphic(GFont* font, uint16_t* codes, int32_t codesOwned, int32_t encoding,
                                       const GPoint16* positions, uint16_t count, MPersistentObject* attributes)
    : GGraphic(attributes, 0), font_(font) {
  // Without positions the count becomes 0, which keeps BuildFromPositions from reading through the
  // null pointer.
  BuildFromPositions(codes, codesOwned, encoding, positions, positions ? count : 0);
}

// Shared by both position constructors. Ownership moves step by step: the codes to the buffer, the
// buffer to the text, the advances to the escapements. Whatever a failed allocation leaves without
// an owner is freed on the spot.
void GTextStringGraphic::BuildFromPositions(uint16_t* codes, int32_t codesOwned, int32_t encoding,
                                            const GPoint16* positions, uint16_t count) {
  if (count > 0) start_ = positions[0];
  GValueBuffer* buffer = count > 0 && codes ? new (std::nothrow) GValueBuffer(codes, count, codesOwned)
                                            : new (std::nothrow) GValueBuffer();
  if (!buffer) {
    // No buffer took the codes over, so a block that was handed to this command is freed here; a
    // borrowed one is left to the caller.
    if (codesOwned) GValueBuffer::FreeBlock(codes);
    return;
  }
  // A buffer that holds nothing gives a text of length 0, whatever count was asked for.
  const uint16_t length = buffer->count > 0 ? count : 0;
  text_ = new (std::nothrow) GTextString(buffer, length, GTextString::kWordCodes, encoding);
  if (!text_) delete buffer;
  GValueBuffer* xAdvances = AxisAdvances(positions, count, true);
  GValueBuffer* yAdvances = AxisAdvances(positions, count, false);
  escapements_ = new (std::nothrow) GTextEscapements(xAdvances, yAdvances, count);
  // Either pointer may be null for an axis that does not move; deleting null does nothing.
  if (!escapements_) {
    delete xAdvances;
    delete yAdvances;
  }
}

// Works in three stages: turn the input into codes of one or two bytes, find a width for each
// code, then add the spacing and sum the advances. A failed allocation ends it early and leaves
// the later members null or 0.
GTextStringGraphic::GTextStringGraphic(GFont* font, int32_t encoding, const void* bytes, const int16_t* advances,
                                       uint16_t byteCount, GPoint16 start, const GTextSpacing* spacing,
                                       MPersistentObject* attributes)
    : GGraphic(attributes, 0), font_(font), start_(start) {
  if (!bytes) byteCount = 0;
  const uint8_t* input = static_cast<const uint8_t*>(bytes);
  GValueBuffer* codes = nullptr;
  int32_t kind = GTextString::kByteCodes;
  uint16_t length = byteCount;
  // The advances are always the command's own: they outlive the caller's arrays.
  std::vector<int16_t> ownAdvances;
  if (advances) ownAdvances.assign(advances, advances + byteCount);

  // For these two encodings byteCount counts 16-bit codes, not bytes.
  if (encoding == GEncoding::kGlyphIndex || encoding == GEncoding::kUnicode) {
    const uint16_t* words = static_cast<const uint16_t*>(bytes);
    bool narrow = true;
    for (uint32_t i = 0; i < byteCount && narrow; ++i) narrow = words[i] <= 0xFF;
    // Codes that all fit a byte are stored as bytes, so 0x41, 0x42 becomes a byte text. A single
    // code above 0xFF, such as 0x3B1, keeps the whole run in words.
    if (narrow) {
      codes = GValueBuffer::CreateOwned(byteCount, 1);
      if (codes) {
        for (uint32_t i = 0; i < byteCount; ++i) codes->Bytes()[i] = static_cast<uint8_t>(words[i]);
      }
    } else {
      kind = GTextString::kWordCodes;
      // Ownership flag 0: the buffer refers to the caller's words until Prepare makes the text
      // private. The narrowed form above is a copy already.
      codes = new (std::nothrow) GValueBuffer(const_cast<uint16_t*>(words), byteCount, 0);
    }
  } else if (IsDoubleByteEncoding(encoding)) {
    // Joins each lead byte with the byte after it and adds their advances. With tag 17, bytes 0x41
    // 0x82 0xA0 and advances 5, 4, 6 become codes 0x41 and 0x82A0 with advances 5 and 10, and the
    // length drops from 3 to 2.
    std::vector<uint16_t> characters;
    std::vector<int16_t> characterAdvances;
    bool twoByte = false;
    for (uint32_t i = 0; i < byteCount; ++i) {
      // A lead byte at the very end has no partner and is kept as a single code, so input is not
      // read past byteCount.
      if (IsLeadByte(encoding, input[i]) && i + 1 < byteCount) {
        characters.push_back(static_cast<uint16_t>(input[i] * 256 + input[i + 1]));
        if (advances) characterAdvances.push_back(static_cast<int16_t>(advances[i] + advances[i + 1]));
        twoByte = true;
        ++i;
        continue;
      }
      characters.push_back(input[i]);
      if (advances) characterAdvances.push_back(advances[i]);
    }
    if (twoByte) {
      kind = GTextString::kWordCodes;
      length = static_cast<uint16_t>(characters.size());
      // Copied, since the vector dies with this block. The length and the advances must change
      // along with the codes, as they now count characters instead of bytes.
      codes = GValueBuffer::CreateCopy(characters.data(), length, sizeof(uint16_t));
      ownAdvances = characterAdvances;
    } else {
      // No pair was found, so bytes and characters match one to one; the input and its advances
      // serve as they are.
      codes = new (std::nothrow) GValueBuffer(const_cast<uint8_t*>(input), byteCount, 0);
    }
  } else {
    codes = new (std::nothrow) GValueBuffer(const_cast<uint8_t*>(input), byteCount, 0);
  }
  // The command then has its font and start point but no text.
  if (!codes) return;
  text_ = new (std::nothrow) GTextString(codes, length, kind, encoding);
  if (!text_) {
    delete codes;
    return;
  }

  GValueBuffer* widths = GValueBuffer::CreateOwned(length, sizeof(int16_t));
  if (!widths) return;
  if (advances) {
    // ownAdvances has an entry for each code: one per input unit, or one per character after pairs
    // were joined.
    for (uint32_t i = 0; i < length; ++i) widths->SignedWords()[i] = ownAdvances[i];
  } else if (font_) {
    // A font that knows no width leaves what it could not give at 0.
    (void)font_->GetCharWidths(*text_, *widths);
  }
  const bool spaced = spacing && spacing->active;
  const uint16_t breakChar = font_ ? font_->GetBreakChar() : 0;
  uint16_t total = 0;
  for (uint32_t i = 0; i < length; ++i) {
    int16_t& advance = widths->SignedWords()[i];
    if (spaced) {
      // A break character gets breakExtra in place of characterExtra, not on top of it. Without a
      // font the break character is taken as 0.
      const int16_t extra = text_->GetCode(i) == breakChar ? spacing->breakExtra : spacing->characterExtra;
      advance = static_cast<int16_t>(advance + extra);
    }
    // Kept in 16 unsigned bits: advances 10, -3 and 5 give 12, while a sum of -3 is held as 65533.
    total = static_cast<uint16_t>(total + advance);
  }
  totalAdvance_ = total;
  const GAngle escapement = font_ ? font_->GetEscapement() : GAngle();
  // One width list along the font's escapement angle, where the position constructors give
  // separate x and y advances. The escapements take the widths over; if they cannot be made, the
  // widths are deleted here.
  escapements_ = new (std::nothrow) GTextEscapements(escapement, widths);
  if (!escapements_) delete widths;
}

// The copies are separate objects, so each command can delete its own; one that could not be
// copied is null.
GTextStringGraphic::GTextStringGraphic(const GTextStringGraphic& other)
    : GGraphic(other),
      font_(CopyOf(other.font_)),
      text_(CopyOf(other.text_)),
      escapements_(CopyOf(other.escapements_)),
      totalAdvance_(other.totalAdvance_),
      start_(other.start_) {}

GTextStringGraphic::~GTextStringGraphic() { ClearObjects(); }

// The pointers are set to null because RestoreFields calls this on a living object: should reading
// then fail, the destructor must not delete them a second time.
void GTextStringGraphic::ClearObjects() {
  delete font_;
  delete text_;
  delete escapements_;
  font_ = nullptr;
  text_ = nullptr;
  escapements_ = nullptr;
}

// Most encodings compare the whole code with inclusive ranges, so 0xF040 is user-defined for tag
// 17 and 0xF03F is not. Encodings without a case have no user-defined codes.
bool GTextStringGraphic::IsUserDefinedCode(int32_t encoding, uint16_t code) {
  static const CodeRange kUnicode[] = {{0xE000, 0xEDE7}};
  static const CodeRange kShiftJis[] = {{0xF040, 0xF9FC}};
  static const CodeRange kTag18[] = {{0x9A41, 0xA0FE}, {0xAA41, 0xAFFE}, {0xF8A1, 0xFEFE}};
  static const CodeRange kTag21[] = {{0xC9A1, 0xC9FE}, {0xFEA1, 0xFEFE}};
  static const CodeRange kBig5[] = {{0x8140, 0x8DFE}, {0x8E40, 0xA0FE}, {0xC6A1, 0xC8FE}, {0xFA40, 0xFEFE}};
  const uint8_t high = static_cast<uint8_t>(code >> 8);
  const uint8_t low = static_cast<uint8_t>(code & 0xFF);
  switch (encoding) {
    case 16:
      return InRanges(code, kUnicode, 1);
    case 17:
      return InRanges(code, kShiftJis, 1);
    case 18:
      return InRanges(code, kTag18, 3);
    case 19:
      // Tag 19 tests the two bytes apart, as one range over the whole code would let in wrong low
      // bytes: 0xA17F lies between 0xA140 and 0xA7A0, yet its low byte 0x7F is in neither part and
      // the answer is false.
      if (high >= 0xA1 && high <= 0xA7) return (low >= 0x40 && low <= 0x7E) || (low >= 0x80 && low <= 0xA0);
      if ((high >= 0xAA && high <= 0xAF) || (high >= 0xF8 && high <= 0xFE)) return low >= 0xA1 && low <= 0xFE;
      return false;
    case 21:
      return InRanges(code, kTag21, 2);
    case 23:
      return InRanges(code, kBig5, 4);
    default:
      return false;
  }
}

int32_t GTextStringGraphic::HasUserDefinedCodes() const {
  // A text kept in byte codes answers 0 without a look at its codes.
  if (!text_ || text_->GetKind() != GTextString::kWordCodes) return 0;
  for (uint32_t i = 0; i < text_->GetLength(); ++i) {
    if (IsUserDefinedCode(text_->GetEncoding(), text_->GetCode(i))) return 1;
  }
  return 0;
}

int32_t GTextStringGraphic::ContainsAnyCode(const uint16_t* list) const {
  if (!text_ || !list) return 0;
  const uint16_t listCount = list[0];
  for (uint32_t i = 0; i < text_->GetLength(); ++i) {
    const uint16_t code = text_->GetCode(i);
    for (uint32_t j = 1; j <= listCount; ++j) {
      // The ascending order lets the search stop early. With the list 3, 0x20, 0x41, 0x60, code
      // 0x30 gives up at 0x41 and code 0x41 is found there. An unsorted list would miss codes.
      if (list[j] > code) break;
      if (list[j] == code) return 1;
    }
  }
  return 0;
}

// Const, although it makes the font prepare glyphs, because the const SaveFields needs it too.
void GTextStringGraphic::PrepareGlyphs() const {
  if (!font_ || !text_) return;
  // A font that cannot prepare its glyphs is printed as far as it goes.
  (void)font_->PrepareText(*text_, TextPreparationMode(font_));
}

// After this the command no longer depends on the code arrays that its constructor may have
// borrowed.
void GTextStringGraphic::Prepare() {
  PrepareGlyphs();
  // A text without codes has nothing to copy.
  if (text_) (void)text_->MakePrivate();
}

GStatus GTextStringGraphic::Execute(GPeripheral* peripheral) { return peripheral->DrawTextString(this); }

bool GTextStringGraphic::IsEqualTo(const MPersistentObject* other) const {
  if (other == this) return true;
  // The cast below relies on this check having turned away other kinds of command.
  if (!CommandEquals(other)) return false;
  const GTextStringGraphic* graphic = static_cast<const GTextStringGraphic*>(other);
  return totalAdvance_ == graphic->totalAdvance_ && start_.x == graphic->start_.x && start_.y == graphic->start_.y &&
         SameOrEqual<MPersistentObject>(font_, graphic->font_) &&
         SameOrEqual<MPersistentObject>(text_, graphic->text_) &&
         SameOrEqual<MPersistentObject>(escapements_, graphic->escapements_);
}

// The font handle stores a reference only; its implementation goes to the device's
// downloaded-font database.
RWspace GTextStringGraphic::binaryStoreSize() const {
  // The 10 bytes are the version (4), the total advance (2) and the two start coordinates (2
  // each). A field added to SaveFields must be counted here.
  return GGraphic::binaryStoreSize() + 10 + rwStoreSize(font_) + rwStoreSize(text_) + rwStoreSize(escapements_);
}

template <class Stream>
void GTextStringGraphic::SaveFields(Stream& stream) const {
  stream << kVersion;
  // Done before the font is written, so the font has been asked for the glyphs of this text by the
  // time it is saved.
  PrepareGlyphs();
  rwSaveObject(stream, font_);
  rwSaveObject(stream, text_);
  rwSaveObject(stream, escapements_);
  stream << totalAdvance_ << start_.x << start_.y;
}

template <class Stream>
void GTextStringGraphic::RestoreFields(Stream& stream) {
  // On a version that is not accepted the command keeps the objects it had.
  if (!ReadVersion(stream, kVersion)) return;
  // The old objects go before the new ones are read, so a failure part way leaves the members not
  // yet read null.
  ClearObjects();
  font_ = RestoreOwnedAs<GFont>(stream);
  if (rwFailed(stream)) return;
  text_ = RestoreOwnedAs<GTextString>(stream);
  if (rwFailed(stream)) return;
  escapements_ = RestoreOwnedAs<GTextEscapements>(stream);
  if (rwFailed(stream)) return;
  stream >> totalAdvance_ >> start_.x >> start_.y;
}

void GTextStringGraphic::saveGuts(RWvostream& stream) const {
  GGraphic::saveGuts(stream);
  SaveFields(stream);
}

void GTextStringGraphic::saveGuts(RWFile& file) const {
  GGraphic::saveGuts(file);
  SaveFields(file);
}

void GTextStringGraphic::restoreGuts(RWvistream& stream) {
  GGraphic::restoreGuts(stream);
  RestoreFields(stream);
}

void GTextStringGraphic::restoreGuts(RWFile& file) {
  GGraphic::restoreGuts(file);
  RestoreFields(file);
}

// The 4 bytes are the version that follows the composite part.
RWspace GTextGraphic::binaryStoreSize() const { return GGraphicComposite::binaryStoreSize() + 4; }

void GTextGraphic::saveGuts(RWvostream& stream) const {
  GGraphicComposite::saveGuts(stream);
  stream << kVersion;
}

void GTextGraphic::saveGuts(RWFile& file) const {
  GGraphicComposite::saveGuts(file);
  file << kVersion;
}

void GTextGraphic::restoreGuts(RWvistream& stream) {
  GGraphicComposite::restoreGuts(stream);
  // Nothing follows the version, whatever it is.
  (void)ReadVersion(stream, kVersion);
}

void GTextGraphic::restoreGuts(RWFile& file) {
  GGraphicComposite::restoreGuts(file);
  (void)ReadVersion(file, kVersion);
}

GStatus GTextGraphic::Execute(GPeripheral* peripheral) { return peripheral->DrawText(this); }

GDownloadFace::GDownloadFace(GFont* face, int32_t encoding) : GCommand(0), face_(face), encoding_(encoding) {}

GDownloadFace::GDownloadFace(const GDownloadFace& other)
    : GCommand(other), face_(CopyOf(other.face_)), encoding_(other.encoding_) {}

GDownloadFace::~GDownloadFace() { delete face_; }

int32_t GDownloadFace::SetFace(GFont* font) {
  // Setting the face already held must not delete it. A null font simply drops the old face.
  if (font != face_) delete face_;
  face_ = font;
  return 1;
}

void GDownloadFace::PrepareCodes() const {
  if (!face_) return;
  // A face that cannot prepare its codes is downloaded as far as it goes.
  (void)face_->PrepareCode(PreparationMode(face_), encoding_);
}

void GDownloadFace::Prepare() { PrepareCodes(); }

GStatus GDownloadFace::Execute(GPeripheral* peripheral) { return peripheral->DownloadFace(this); }

bool GDownloadFace::IsEqualTo(const MPersistentObject* other) const {
  if (other == this) return true;
  if (!CommandEquals(other)) return false;
  const GDownloadFace* command = static_cast<const GDownloadFace*>(other);
  return encoding_ == command->encoding_ && SameOrEqual<MPersistentObject>(face_, command->face_);
}

// The 8 bytes are the version and the encoding, 4 each.
RWspace GDownloadFace::binaryStoreSize() const { return GCommand::binaryStoreSize() + 8 + rwStoreSize(face_); }

template <class Stream>
void GDownloadFace::SaveFields(Stream& stream) const {
  stream << kVersion;
  // The face prepares its codes before it is written, as a text's font does.
  PrepareCodes();
  rwSaveObject(stream, face_);
  stream << encoding_;
}

template <class Stream>
void GDownloadFace::RestoreFields(Stream& stream) {
  if (!ReadVersion(stream, kVersion)) return;
  // Read into a local first, so a failed read leaves the old face in place; the text command, by
  // contrast, clears its objects beforehand.
  GFont* face = RestoreOwnedAs<GFont>(stream);
  if (rwFailed(stream)) return;
  delete face_;
  face_ = face;
  stream >> encoding_;
}

void GDownloadFace::saveGuts(RWvostream& stream) const {
  GCommand::saveGuts(stream);
  SaveFields(stream);
}

void GDownloadFace::saveGuts(RWFile& file) const {
  GCommand::saveGuts(file);
  SaveFields(file);
}

void GDownloadFace::restoreGuts(RWvistream& stream) {
  GCommand::restoreGuts(stream);
  RestoreFields(stream);
}

void GDownloadFace::restoreGuts(RWFile& file) {
  GCommand::restoreGuts(file);
  RestoreFields(file);
}
