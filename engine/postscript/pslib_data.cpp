// The PostScript writer's encoded data: hex, inline data blocks in 8-bit, ASCII85 or hex
// form, the quoting of the tagged binary protocol, and text runs.
#include "engine/postscript/pslib_writer.h"

#include <algorithm>
#include <string>

namespace {

// Input taken per round by the encoders that go through scratch space on the stack.
constexpr int32_t kScratchInput = 1024;

// Empties the buffer when fewer than the needed places are free.
GStatus MakeRoom(PslibWriter& writer, int32_t needed) {
  if (writer.bufferCapacity - writer.bufferLength >= needed) return kStatusOk;
  return PslibFlush(writer);
}

template <typename Encode>
GStatus EncodeInPlace(PslibWriter& writer, const uint8_t* bytes, int32_t count, Encode encode) {
  if (count > 0) {
    const GStatus status = PslibEndPassThroughLine(writer);
    if (status != kStatusOk) return status;
  }
  // Each input byte takes at most two places; the buffer is emptied when fewer are free.
  while (count > 0) {
    GStatus status = MakeRoom(writer, 2);
    if (status != kStatusOk) return status;
    int32_t piece = std::min(count, (writer.bufferCapacity - writer.bufferLength) / 2);
    size_t written = encode(bytes, static_cast<size_t>(piece),
                            writer.buffer.get() + writer.bufferLength);
    writer.bufferLength += static_cast<int32_t>(written);
    bytes += piece;
    count -= piece;
  }
  return kStatusOk;
}

}  // namespace

GStatus PslibWriteHexBytes(PslibWriter& writer, const uint8_t* bytes, int32_t count) {
  return EncodeInPlace(writer, bytes, count, PsEncodeHex);
}

GStatus PslibWriteHexLiteral(PslibWriter& writer, const uint8_t* bytes, int32_t count) {
  GStatus status = PslibWriteString(writer, "<");
  if (status == kStatusOk) status = PslibWriteHexBytes(writer, bytes, count);
  if (status != kStatusOk) return status;
  return PslibWriteString(writer, ">");
}

GStatus PslibWriteHexRun(PslibWriter& writer, const uint8_t* bytes, int32_t count) {
  uint8_t scratch[PsHexRunMaxSize(kScratchInput)];
  while (count > 0) {
    int32_t piece = std::min(count, kScratchInput);
    size_t length =
        PsEncodeHexRun(bytes, static_cast<size_t>(piece), &writer.hexColumn, scratch);
    GStatus status = PslibWriteBytes(writer, scratch, static_cast<int32_t>(length));
    if (status != kStatusOk) return status;
    bytes += piece;
    count -= piece;
  }
  return kStatusOk;
}

GStatus PslibWriteAscii85(PslibWriter& writer, const uint8_t* bytes, int32_t count, bool final) {
  uint8_t scratch[PsAscii85MaxSize(kScratchInput)];
  // One round even for no bytes, so that a final call finishes the pending group.
  do {
    int32_t piece = std::max(0, std::min(count, kScratchInput));
    bool last = piece == count || count <= 0;
    size_t length = PsEncodeAscii85(bytes, static_cast<size_t>(piece), final && last,
                                    &writer.ascii85, scratch);
    GStatus status = PslibWriteBytes(writer, scratch, static_cast<int32_t>(length));
    if (status != kStatusOk) return status;
    bytes += piece;
    count -= piece;
  } while (count > 0);
  return kStatusOk;
}

GStatus PslibWriteQuotedBinary(PslibWriter& writer, const uint8_t* bytes, int32_t count) {
  return EncodeInPlace(writer, bytes, count, PsQuoteBinary);
}

GStatus PslibWriteBinary(PslibWriter& writer, const uint8_t* bytes, int32_t count) {
  if (writer.eightBitMode) return PslibWriteQuotedBinary(writer, bytes, count);
  return PslibWriteBytes(writer, bytes, count);
}

GStatus PslibWritePassThrough(PslibWriter& writer, const uint8_t* bytes, int32_t count, bool quoted) {
  if (count <= 0) return kStatusOk;
  // A chunk continues the data before it, whatever line that left open.
  writer.passThroughLineOpen = false;
  const GStatus status = quoted ? PslibWriteBinary(writer, bytes, count) : PslibWriteBytes(writer, bytes, count);
  const uint8_t last = bytes[count - 1];
  writer.passThroughLineOpen = last != '\n' && last != '\r';
  return status;
}

GStatus PslibBeginData(PslibWriter& writer, bool delimiter) {
  writer.inData = true;
  if (writer.eightBitMode) return kStatusOk;
  GStatus status = PslibWriteString(writer, "\r\n");
  if (status != kStatusOk || !delimiter) return status;
  return PslibWriteString(writer, writer.ascii85Mode ? "<~" : "<");
}

GStatus PslibWriteData(PslibWriter& writer, const uint8_t* bytes, int32_t count) {
  if (writer.eightBitMode) return PslibWriteQuotedBinary(writer, bytes, count);
  if (writer.ascii85Mode) return PslibWriteAscii85(writer, bytes, count, false);
  return PslibWriteHexBytes(writer, bytes, count);
}

GStatus PslibEndData(PslibWriter& writer, int32_t kind, bool delimiter) {
  GStatus status = kStatusOk;
  if (delimiter && writer.eightBitMode) {
    // The end-of-data code of run-length data; other 8-bit data ends by its length.
    if (kind == kPslibRunLengthData) {
      const uint8_t endOfData = 0x80;
      status = PslibWriteBytes(writer, &endOfData, 1);
    }
  } else if (delimiter && writer.ascii85Mode) {
    status = PslibWriteAscii85(writer, nullptr, 0, true);
    if (status == kStatusOk) status = PslibWriteString(writer, "~>");
  } else if (delimiter) {
    status = PslibWriteString(writer, ">");
  }
  if (status == kStatusOk) status = PslibWriteString(writer, "\r\n");
  writer.inData = false;
  return status;
}

GStatus PslibWriteHexString(PslibWriter& writer, const uint8_t* codes, int32_t count,
                            const int16_t* xAdvances, const int16_t* yAdvances,
                            uint16_t pseudoBold) {
  // A DSC line holds at most 255 characters: a long run is continued on further lines, inside
  // the string and between the advances, where a line break is white space.
  constexpr size_t kLineLimit = 240;
  constexpr size_t kHexOnLine = 128;
  const int32_t n = std::max(count, 0);
  std::string run = "\r\n<";
  size_t column = 1;
  const bool wrapHex = 2 * static_cast<size_t>(n) + 3 > kLineLimit;
  char hex[2];
  for (int32_t i = 0; i < n; ++i) {
    if (wrapHex && i != 0 && 2 * static_cast<size_t>(i) % kHexOnLine == 0) {
      run += "\r\n";
      column = 0;
    }
    PsEncodeHex(&codes[i], 1, reinterpret_cast<uint8_t*>(hex));
    run.append(hex, 2);
    column += 2;
  }
  run += "> ";
  column += 2;

  const bool advances = (xAdvances != nullptr || yAdvances != nullptr) && n > 1;
  const char* show = "SH";
  if (advances) {
    show = xAdvances && yAdvances ? "XYS" : xAdvances ? "XS" : "YS";
    run += "[";
    ++column;
    auto number = [&run, &column](int16_t value) {
      const std::string text = PslibFormat("%d ", {value});
      if (column + text.size() > kLineLimit) {
        run += "\r\n";
        column = 0;
      }
      run += text;
      column += text.size();
    };
    for (int32_t i = 0; i < n; ++i) {
      if (xAdvances) number(xAdvances[i]);
      if (yAdvances) number(yAdvances[i]);
    }
    run += "]";
  }
  run += PslibFormat(" %u  ", {pseudoBold});
  GStatus status = PslibWriteBytes(writer, reinterpret_cast<const uint8_t*>(run.data()), int32_t(run.size()));
  if (status != kStatusOk) return status;
  return PslibEndOperator(writer, PsPackOperator(show));
}
