// The PostScript writer's encoded data: hex, inline data blocks in 8-bit, ASCII85 or hex
// form, the quoting of the tagged binary protocol, and text runs.
#include "engine/postscript/pslib_writer.h"

#include <algorithm>
#include <string>

namespace {

// Input taken per round by the encoders that go through scratch space on the stack.
constexpr int32_t kScratchInput = 1024;

// Empties the buffer when fewer than the needed places are free; false when they stay taken
// (no sink).
bool MakeRoom(PslibWriter& writer, int32_t needed) {
  if (writer.bufferCapacity - writer.bufferLength >= needed) return true;
  PslibFlush(writer);
  return writer.bufferCapacity - writer.bufferLength >= needed;
}

template <typename Encode>
void EncodeInPlace(PslibWriter& writer, const uint8_t* bytes, int32_t count, Encode encode) {
  if (count > 0) PslibEndPassThroughLine(writer);
  // Each input byte takes at most two places; the buffer is emptied when fewer are free.
  while (count > 0) {
    if (!MakeRoom(writer, 2)) return;
    int32_t piece = std::min(count, (writer.bufferCapacity - writer.bufferLength) / 2);
    size_t written = encode(bytes, static_cast<size_t>(piece), writer.buffer.get() + writer.bufferLength);
    writer.bufferLength += static_cast<int32_t>(written);
    bytes += piece;
    count -= piece;
  }
}

}  // namespace

void PslibWriteHexBytes(PslibWriter& writer, const uint8_t* bytes, int32_t count) {
  EncodeInPlace(writer, bytes, count, PsEncodeHex);
}

void PslibWriteHexLiteral(PslibWriter& writer, const uint8_t* bytes, int32_t count) {
  PslibWriteString(writer, "<");
  PslibWriteHexBytes(writer, bytes, count);
  PslibWriteString(writer, ">");
}

void PslibWriteHexRun(PslibWriter& writer, const uint8_t* bytes, int32_t count) {
  uint8_t scratch[PsHexRunMaxSize(kScratchInput)];
  while (count > 0) {
    int32_t piece = std::min(count, kScratchInput);
    size_t length = PsEncodeHexRun(bytes, static_cast<size_t>(piece), &writer.hexColumn, scratch);
    PslibWriteBytes(writer, scratch, static_cast<int32_t>(length));
    bytes += piece;
    count -= piece;
  }
}

void PslibWriteAscii85(PslibWriter& writer, const uint8_t* bytes, int32_t count, bool final) {
  uint8_t scratch[PsAscii85MaxSize(kScratchInput)];
  // One round even for no bytes, so that a final call finishes the pending group.
  do {
    int32_t piece = std::max(0, std::min(count, kScratchInput));
    bool last = piece == count || count <= 0;
    size_t length = PsEncodeAscii85(bytes, static_cast<size_t>(piece), final && last, &writer.ascii85, scratch);
    PslibWriteBytes(writer, scratch, static_cast<int32_t>(length));
    bytes += piece;
    count -= piece;
  } while (count > 0);
}

void PslibWriteQuotedBinary(PslibWriter& writer, const uint8_t* bytes, int32_t count) {
  EncodeInPlace(writer, bytes, count, PsQuoteBinary);
}

void PslibWriteBinary(PslibWriter& writer, const uint8_t* bytes, int32_t count) {
  if (writer.eightBitMode) {
    PslibWriteQuotedBinary(writer, bytes, count);
    return;
  }
  PslibWriteBytes(writer, bytes, count);
}

void PslibWritePassThrough(PslibWriter& writer, const uint8_t* bytes, int32_t count, bool quoted) {
  if (count <= 0) return;
  // A chunk continues the data before it, whatever line that left open.
  writer.passThroughLineOpen = false;
  if (quoted) {
    PslibWriteBinary(writer, bytes, count);
  } else {
    PslibWriteBytes(writer, bytes, count);
  }
  const uint8_t last = bytes[count - 1];
  writer.passThroughLineOpen = last != '\n' && last != '\r';
}

void PslibBeginData(PslibWriter& writer, bool delimiter) {
  writer.inData = true;
  if (writer.eightBitMode) return;
  PslibWriteString(writer, "\r\n");
  if (delimiter) PslibWriteString(writer, writer.ascii85Mode ? "<~" : "<");
}

void PslibWriteData(PslibWriter& writer, const uint8_t* bytes, int32_t count) {
  if (writer.eightBitMode) {
    PslibWriteQuotedBinary(writer, bytes, count);
  } else if (writer.ascii85Mode) {
    PslibWriteAscii85(writer, bytes, count, false);
  } else {
    PslibWriteHexBytes(writer, bytes, count);
  }
}

void PslibEndData(PslibWriter& writer, int32_t kind, bool delimiter) {
  if (delimiter && writer.eightBitMode) {
    // The end-of-data code of run-length data; other 8-bit data ends by its length.
    if (kind == kPslibRunLengthData) {
      const uint8_t endOfData = 0x80;
      PslibWriteBytes(writer, &endOfData, 1);
    }
  } else if (delimiter && writer.ascii85Mode) {
    PslibWriteAscii85(writer, nullptr, 0, true);
    PslibWriteString(writer, "~>");
  } else if (delimiter) {
    PslibWriteString(writer, ">");
  }
  PslibWriteString(writer, "\r\n");
  writer.inData = false;
}

void PslibWriteHexString(
    PslibWriter& writer, const uint8_t* codes, int32_t count, const int16_t* xAdvances, const int16_t* yAdvances,
    uint16_t pseudoBold) {  // A DSC line holds at most 255 characters: a long run is continued on further lines, inside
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
  PslibWriteBytes(writer, reinterpret_cast<const uint8_t*>(run.data()), int32_t(run.size()));
  PslibEndOperator(writer, PsPackOperator(show));
}
