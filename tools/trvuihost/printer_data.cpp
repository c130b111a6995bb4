// Printer-data values written by a sheet, chunked values joined.
#include "tools/trvuihost/printer_data.h"

#include "os/win32k/utf.h"

#include <map>

namespace trvuihost {
namespace {

// Compares two snapshots of printer-data values and reports what is new or changed, with chunked
// values joined. WrittenValues indexes both snapshots by name, marks the entries of the later one
// that are chunks of a head value, then walks it again to compare and join. The indexes point into
// the caller's vectors, which must not change meanwhile. FileNamePart works on its own.
typedef std::map<std::u16string, const PrinterDataValue*> ValueMap;

ValueMap ByName(const std::vector<PrinterDataValue>& values) {
  ValueMap map;
  // When a name occurs twice the last value wins, as the later assignment replaces the pointer.
  for (const PrinterDataValue& value : values) map[value.name] = &value;
  return map;
}

std::u16string ChunkName(const std::u16string& name, uint32_t index) {
  std::u16string chunk = name + u':';
  for (char digit : std::to_string(index)) chunk += char16_t(digit);
  return chunk;
}

bool Same(const PrinterDataValue* a, const PrinterDataValue* b) {
  // Two absent values are equal, but an absent one differs from a present one, so a new value
  // counts as changed.
  if (!a || !b) return a == b;
  return a->type == b->type && a->data == b->data;
}

const PrinterDataValue* Find(const ValueMap& map, const std::u16string& name) {
  auto at = map.find(name);
  return at == map.end() ? nullptr : at->second;
}

// The chunk count of a value that heads a whole set of chunks in `map`; 0 otherwise.  A
// count larger than the values present cannot head a set, so a hostile count costs nothing.
uint32_t ChunkCount(const ValueMap& map, const PrinterDataValue& head) {
  if (head.type != REG_DWORD || head.data.size() != 4) return 0;
  // Lowest byte first: 03 00 00 00 gives 3, so name:0, name:1 and name:2 must all exist as
  // REG_BINARY.
  const uint32_t count = uint32_t(head.data[0]) | uint32_t(head.data[1]) << 8 | uint32_t(head.data[2]) << 16 |
                         uint32_t(head.data[3]) << 24;
  if (count == 0 || count > map.size()) return 0;
  for (uint32_t i = 0; i < count; ++i) {
    const PrinterDataValue* chunk = Find(map, ChunkName(head.name, i));
    if (!chunk || chunk->type != REG_BINARY) return 0;
  }
  return count;
}

}  // namespace

std::vector<WrittenValue> WrittenValues(const std::vector<PrinterDataValue>& before,
                                        const std::vector<PrinterDataValue>& after) {
  const ValueMap old = ByName(before);
  const ValueMap now = ByName(after);
  // The chunks of every chunked value now stored: they are reported through their head only.
  std::map<std::u16string, bool> isChunk;
  for (const auto& entry : now) {
    const uint32_t count = ChunkCount(now, *entry.second);
    for (uint32_t i = 0; i < count; ++i) isChunk[ChunkName(entry.first, i)] = true;
  }
  std::vector<WrittenValue> written;
  for (const auto& entry : now) {
    if (isChunk.count(entry.first)) continue;
    const PrinterDataValue& value = *entry.second;
    const uint32_t count = ChunkCount(now, value);
    bool changed = !Same(Find(old, entry.first), &value);
    // The head may keep its count while the bytes change, so the chunks are compared too, up to
    // the first difference.
    for (uint32_t i = 0; i < count && !changed; ++i) {
      const std::u16string chunk = ChunkName(entry.first, i);
      changed = !Same(Find(old, chunk), Find(now, chunk));
    }
    if (!changed) continue;
    WrittenValue out;
    out.name = entry.first;
    if (count == 0) {
      out.type = value.type;
      out.data = value.data;
    } else {
      out.type = REG_BINARY;
      out.chunked = true;
      out.chunks = count;
      // Goes by index because map order puts name:10 before name:2. Find cannot give null here:
      // ChunkCount found each of these chunks in the same map.
      for (uint32_t i = 0; i < count; ++i) {
        const std::vector<uint8_t>& bytes = Find(now, ChunkName(entry.first, i))->data;
        out.data.insert(out.data.end(), bytes.begin(), bytes.end());
      }
    }
    written.push_back(std::move(out));
  }
  return written;
}

std::string FileNamePart(const std::u16string& name) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string text;
  // The unsigned type keeps c >> 4 within 0 to 15 for bytes from 0x80 up. A colon becomes %3A, and
  // a percent sign %25, so it cannot pass for an escape.
  for (unsigned char c : Utf16ToUtf8(name)) {
    const bool plain =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (plain) {
      text += char(c);
    } else {
      text += '%';
      text += kHex[c >> 4];
      text += kHex[c & 15];
    }
  }
  return text;
}

}  // namespace trvuihost
