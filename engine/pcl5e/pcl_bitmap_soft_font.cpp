// PCL bitmap soft fonts: the font header in its 8-bit (format 20) and 16-bit (format 16) forms,
// the character blocks of one glyph, the glyphs of a string (image rows cut from their 32-bit
// padding to whole bytes), and the printer memory made free before a download.
#include "engine/core/byte_buffer.h"
#include "engine/fonts/font_info.h"
#include "engine/fonts/glyph_rows.h"
#include "engine/fonts/scaled_font.h"
#include "engine/fonts/text_string.h"
#include "engine/fonts/truetype_font.h"
#include "engine/pcl5e/pcl5e.h"
#include "engine/pcl5e/pcl5e_downloaded_font.h"
#include "engine/pcl5e/pcl5e_downloaded_font_cache.h"

#include <algorithm>
#include <limits>
#include <memory>

namespace {

// One character command carries at most this many bytes; larger glyphs go as a first block of
// the descriptor and kFirstBlockData bytes, then continuation blocks.
constexpr uint32_t kMaxCharacterBytes = 32767;
// With the descriptor the first block is 16 + 16384 = 16400 bytes, and a full continuation block
// with its two-byte prefix is 16402, so both stay within kMaxCharacterBytes.
constexpr uint32_t kFirstBlockData = 16384;
constexpr uint32_t kContinuationData = 16400;
constexpr uint32_t kGlyphDescriptorSize = 16;
// The name field of a font header.
constexpr size_t kFontNameOffset = 48;
constexpr size_t kFontNameSize = 16;
// The header bytes the 16-bit form's checksum covers start here.
constexpr size_t kChecksumStart = 64;

}  // namespace

// Only the exact values listed are mapped; 400, 500 and anything between the steps, such as 650,
// give 0. Light weights come out negative.
int8_t GPcl5e::StrokeWeight(uint16_t weight) {
  switch (weight) {
    case 100:
      return -5;
    case 200:
      return -4;
    case 300:
      return -3;
    case 600:
      return 1;
    case 700:
      return 3;
    case 800:
      return 4;
    case 900:
      return 5;
    default:
      return 0;
  }
}

int32_t GPcl5e::GetPointSize(int32_t height, int32_t resolution) {
  // A font without a resolution has no size the printer could use.
  if (resolution <= 0) return 0;
  // The added dot keeps a height just short of a whole size from losing a point: 49 dots at 300
  // dpi give 50 * 72 / 300 = 12, where 49 alone would give 11. The product is taken in 64 bits
  // because a large height times 72 overflows 32.
  return int32_t((int64_t(height) + 1) * 72 / resolution);
}

// The covered bytes and the result add up to 0 modulo 256: bytes with a sum of 496 give 16, which
// makes 512.
uint8_t GPcl5e::HeaderChecksum(const uint8_t* data, size_t length) {
  uint32_t sum = 0;
  for (size_t i = 0; i < length; ++i) sum += data[i];
  return uint8_t(0u - sum);
}

uint32_t GPcl5e::BitmapHeaderMemory(uint16_t overheadKB, uint32_t characters) {
  // Fonts of 256 characters and more take one more kilobyte and one per 256 characters.
  const uint32_t extra = characters >= 256 ? 1 + (characters + 255) / 256 : 1;
  // With an overhead of 5 KB, 255 characters need (5 + 1) * 1024 + 650 = 6794 bytes and 256
  // characters (5 + 2) * 1024 + 650 = 7818.
  return (uint32_t(overheadKB) + extra) * 1024 + 650;
}

// The buffer starts as zeros, so a field that is not stored here goes out as 0. Fields of more
// than one byte are big-endian.
std::vector<uint8_t> GPcl5e::BuildBitmapHeader(const GFontInfo& info, int32_t fontId, int wide) {
  std::vector<uint8_t> header(wide ? kWideBitmapHeaderSize : kBitmapHeaderSize, 0);
  byteorder::StoreBig16(&header[0], wide ? 72 : 68);
  header[2] = wide ? 16 : 20;
  header[3] = wide ? 3 : 2;
  byteorder::StoreBig16(&header[6], uint16_t(info.ascent));
  byteorder::StoreBig16(&header[8], uint16_t(info.maxWidth));
  byteorder::StoreBig16(&header[10], uint16_t(info.internalLeading + info.height));
  header[13] = 1;
  byteorder::StoreBig16(&header[14], 21);
  byteorder::StoreBig16(&header[16], 108);
  const int32_t points = GetPointSize(info.height, info.resolution);
  // The size is already in whole points, and the division drops the fraction again: 12 points are
  // stored as 200, 10 points as 166.
  byteorder::StoreBig16(&header[18], uint16_t(points * 1200 / 72));
  // A negative weight is stored as its two's complement byte, so -3 becomes 253.
  header[24] = uint8_t(StrokeWeight(info.weight));
  header[25] = uint8_t(fontId);
  header[26] = 240;
  header[28] = 2;
  header[30] = uint8_t(int8_t(-7));
  byteorder::StoreBig16(&header[38], wide ? 0xFFFF : 255);
  // A longer name is cut at 16 bytes without a terminator, and a shorter one is followed by the
  // zeros already there. The limit also keeps the name out of the fields that start at offset 64.
  const size_t nameLength = std::min(info.faceName.length(), kFontNameSize);
  std::copy_n(reinterpret_cast<const uint8_t*>(info.faceName.data()), nameLength, header.begin() + kFontNameOffset);
  if (!wide) {
    byteorder::StoreBig16(&header[64], uint16_t(info.xResolution));
    byteorder::StoreBig16(&header[66], uint16_t(info.resolution));
    return header;
  }
  header[70] = 254;  // bitmap font
  header[72] = 'B';
  header[73] = 'R';
  // The segment's size counts its data alone: the two 16-bit resolutions at offsets 78 and 80.
  byteorder::StoreBig32(&header[74], 4);
  byteorder::StoreBig16(&header[78], uint16_t(info.xResolution));
  byteorder::StoreBig16(&header[80], uint16_t(info.resolution));
  byteorder::StoreBig16(&header[82], 0xFFFF);  // the null segment, size 0
  // The sum covers the 24 bytes at offsets 64 to 87, so it has to come after every store in that
  // range; a field changed later would make the checksum wrong.
  header[89] = HeaderChecksum(header.data() + kChecksumStart, 88 - kChecksumStart);
  return header;
}

// Evicts one font at a time until enough memory is available. kStatusOk does not promise that: it
// is also the result when there is no cache or nothing more can be freed, and the callers then go
// on with the download.
GStatus GPcl5e::FreeFontMemory(uint32_t need) {
  GPcl5eDownloadedFontCache* cache = GetDownloadedFontCache();
  if (cache == nullptr) return kStatusOk;
  while (GetPrinterMemory().GetAvailable() < need) {
    uint32_t freed = 0;
    GStatus status = cache->EvictOne(freed);
    if (status != kStatusOk) return status;
    // Without this test a cache that has nothing left to give up would keep the loop running for
    // ever.
    if (freed == 0) return kStatusOk;
  }
  return kStatusOk;
}

void GPcl5e::StampRecord(GDownloadedFontProxy& record) {
  record.SetUseStamp(uint32_t(GetUseCounter()));
  // The step is made in unsigned arithmetic, where passing the largest value wraps instead of
  // being a signed overflow.
  SetUseCounter(int32_t(uint32_t(GetUseCounter()) + 1));
}

// Nothing is written until the memory has been freed, so a failed eviction leaves the output as it
// was and only the record's capacity changed.
GStatus GPcl5e::DownloadBitmapHeader(const GFontInfo& info, GPcl5eDownloadedFontProxy& record) {
  // The signed difference may come out negative, and it can hold a full 65536: characters 32 to
  // 255 give 224, while 0 to 65535 would wrap to 0 if cut to 16 bits before the clamp.
  const int32_t characters = int32_t(info.lastChar) - int32_t(info.firstChar) + 1;
  // A font whose last character comes before its first holds nothing the printer could use.
  const uint16_t capacity = uint16_t(std::clamp<int32_t>(characters, 0, kBitmapFontCapacity));
  record.SetCapacity(capacity);
  const uint32_t memory = BitmapHeaderMemory(GetPrinterMemory().GetOverheadKB(), capacity);
  GStatus status = FreeFontMemory(memory + 8);
  if (status != kStatusOk) return status;

  const std::vector<uint8_t> header =
      BuildBitmapHeader(info, record.GetFontId(), HasCapability(capabilities::pcl5e::kWideSoftFonts));
  // The commands below are PCL escapes, so GL/2 has to be left first. The font id goes before the
  // header because the printer files a header under the id named last.
  LeaveGL2(0);
  writer_.Template("#1B*c%fA%A0D", {record.GetFontId()});
  writer_.Template("#1B)s%fA%A0W", {int32_t(header.size())});
  writer_.Raw(header.data(), int32_t(header.size()));
  // From here on the record's byte count is not zero, which is how DownloadBitmapGlyphs knows that
  // the header has already gone out.
  record.AddBytes(uint32_t(header.size()));
  record.AddBytes(memory);
  StampRecord(record);
  return kStatusOk;
}

// Returns the bytes to charge for the glyph, descriptor and data, without the two-byte prefixes of
// continuation blocks.
uint32_t GPcl5e::SendBitmapGlyph(uint16_t code, const BitmapGlyphPlacement& placement, const uint8_t* data,
                                 uint32_t length) {
  uint8_t descriptor[kGlyphDescriptorSize] = {4, 0, 14, 1, 0, 0};
  // The five fields fill bytes 6 to 15. A negative left or top goes out in two's complement, -2 as
  // 0xFFFE, and the last field is the advance in quarter dots, 40 for a width of 10.
  const uint16_t fields[5] = {uint16_t(placement.left), uint16_t(placement.top), placement.width, placement.height,
                              uint16_t(4u * placement.width)};
  for (int i = 0; i < 5; ++i) byteorder::StoreBig16(descriptor + 6 + 2 * i, fields[i]);
  writer_.Template("#1B*c%fA%A0E", {code});
  // The sum is taken in 64 bits so that a huge length cannot wrap and pass the test. The most data
  // one command can take beside the descriptor is 32751 bytes.
  if (kGlyphDescriptorSize + uint64_t(length) <= kMaxCharacterBytes) {
    writer_.Template("#1B(s%fA%A0W", {int32_t(kGlyphDescriptorSize + length)});
    writer_.Raw(descriptor, kGlyphDescriptorSize);
    writer_.Raw(data, int32_t(length));
    return kGlyphDescriptorSize + length;
  }
  writer_.Template("#1B(s%fA%A0W", {int32_t(kGlyphDescriptorSize + kFirstBlockData)});
  writer_.Raw(descriptor, kGlyphDescriptorSize);
  writer_.Raw(data, int32_t(kFirstBlockData));
  static const uint8_t kContinuation[2] = {4, 1};
  // A glyph of 40000 bytes goes out as 16384, then 16400, then the remaining 7216. Each command's
  // count includes the two prefix bytes, which the step through the data leaves out.
  for (uint32_t sent = kFirstBlockData; sent < length;) {
    const uint32_t block = std::min(kContinuationData, length - sent);
    writer_.Template("#1B(s%fA%A0W", {int32_t(block + 2)});
    writer_.Raw(kContinuation, 2);
    writer_.Raw(data + sent, int32_t(block));
    sent += block;
  }
  return kGlyphDescriptorSize + length;
}

int32_t GPcl5e::GlyphSendWidth(const uint8_t* image, uint32_t size, int32_t rowBits, int32_t rows, int32_t width) {
  return glyph_rows::SendWidth(image, size, rowBits, rows, width);
}

std::vector<uint8_t> GPcl5e::PackGlyphRows(const uint8_t* image, uint32_t size, int32_t rowBits, int32_t rows,
                                           int32_t width) {
  return glyph_rows::Pack(image, size, rowBits, rows, width);
}

// The two strings run in parallel: text finds the glyph's image, codes gives the character code it
// gets in the soft font. The shorter one sets the length.
GStatus GPcl5e::DownloadBitmapGlyphs(GScaledFont& font, const GTextString& text, const GTextString& codes) {
  GPcl5eDownloadedFontProxy* record = dynamic_cast<GPcl5eDownloadedFontProxy*>(font.GetDownloadRecord());
  if (!record) return kStatusOk;
  const uint32_t length = std::min(text.GetLength(), codes.GetLength());
  uint32_t missing = 0;
  if (GStatus status = record->CountMissingCodes(codes, length, &missing); status != kStatusOk) return status;
  if (missing == 0) return kStatusOk;
  const int64_t height = std::max<int64_t>(font.GetHeight(), 0);
  // A rough need, taking each missing glyph as a square of the font's height at one bit per dot: a
  // height of 50 gives 6 * 50 = 300 bytes. The record is later charged with the sizes really sent.
  const int64_t need = int64_t(missing) * (height / 8) * height;
  GStatus status = FreeFontMemory(uint32_t(std::min<int64_t>(need, std::numeric_limits<uint32_t>::max())));
  if (status != kStatusOk) return status;
  if (record->GetBytes() == 0) {
    GFontInfo info;
    font.GetInfo(info);
    status = DownloadBitmapHeader(info, *record);
    if (status != kStatusOk) return status;
  }
  bool selected = false;
  uint32_t total = 0;
  for (uint32_t i = 0; i < length; ++i) {
    const uint16_t code = codes.GetCode(i);
    if (record->ContainsCode(code)) continue;
    // The font id is named once, before the first glyph that may go out; a string with nothing
    // missing never gets here.
    if (!selected) {
      LeaveGL2(0);
      writer_.Template("#1B*c%fA%A0D", {record->GetFontId()});
      selected = true;
    }
    record->AddGlyphs(1);
    // A TrueType face's images are found by glyph index, not by the text's code.
    const uint16_t glyph = font.GetFont() ? GlyphOf(text, i, *font.GetFont()) : text.GetCode(i);
    const uint32_t sent = SendGlyphImage(font, glyph, code);
    if (sent == 0) {
      // A blank glyph (a space) has no image; one with outlines has ink that no image carries.
      if (!HasOutline(font.GetFont(), glyph)) continue;
      // The glyphs sent before this one already take up printer memory, so they are charged before
      // the failure is returned.
      record->AddBytes(total);
      return kStatusPclTextNotPrintable;
    }
    total += sent;
    // Once recorded, a code that comes again in the same string is skipped by the test at the top
    // of the loop.
    record->AddCode(code);
  }
  record->AddBytes(total);
  return kStatusOk;
}

// A font that is not TrueType counts as having no outlines, so the caller passes over its missing
// images as blanks.
bool GPcl5e::HasOutline(GFont* font, uint16_t glyph) {
  GTTFont* trueType = font ? DynCast<GTTFont>(font) : nullptr;
  if (!trueType) return false;
  GByteBuffer* buffer = nullptr;
  const uint32_t length = trueType->GetGlyphData(0, glyph, &buffer);
  delete buffer;
  return length > 0;
}

// A result of 0 means that nothing was written; a glyph that was sent gives at least the 16 bytes
// of its descriptor.
uint32_t GPcl5e::SendGlyphImage(GScaledFont& font, uint16_t glyph, uint16_t code) {
  GGlyphBitmapPlacement placement;
  GByteBuffer* buffer = nullptr;
  const uint32_t size = font.GetGlyphBitmap(glyph, 1, &placement, &buffer);
  std::unique_ptr<GByteBuffer> image(buffer);
  if (!image || !image->GetData() || size == 0 || placement.rows <= 0 || placement.rowBits <= 0) return 0;
  // Reading is limited to what the buffer holds, even if the font reports a larger size.
  const uint32_t held = std::min(size, image->GetSize());
  // Glyph images come with rows padded to 32 bits; characters take rows of whole bytes.
  const int32_t width = GlyphSendWidth(image->GetData(), held, placement.rowBits, placement.rows, placement.width);
  const std::vector<uint8_t> rows = PackGlyphRows(image->GetData(), held, placement.rowBits, placement.rows, width);
  BitmapGlyphPlacement character;
  character.left = placement.x;
  character.top = placement.y;
  character.width = uint16_t(width);
  character.height = uint16_t(placement.rows);
  return SendBitmapGlyph(code, character, rows.data(), uint32_t(rows.size()));
}
