// The object-stream dump behind ddfdump.
#include "tools/lib/objdump.h"

#include "engine/core/persist.h"
#include "os/kit/rwbstream.h"
#include "os/kit/rwfactory.h"
#include "os/kit/rwmembuf.h"
#include "os/kit/rwpstream.h"

#include <memory>
#include <sstream>

namespace {

// Works out which encoding a buffer holds, restores the object in it and prints that object as an
// indented tree. DumpObjectStream picks the reader through DetectStreamKind and hands the restored
// root to printTree, which recurses into composites and asks fieldText for a leaf's values.
// Printing starts only once the restore has succeeded, so a failed read leaves the output stream
// untouched.
constexpr size_t kMaxFieldText = 160;

// The object's own fields as the portable kind writes them, without the root part's three
// numbers, on one line.
std::string fieldText(const MPersistentObject& object) {
  RWGrowOutBuf buffer;
  RWpostream stream(&buffer);
  object.saveGuts(stream);
  std::istringstream tokens(buffer.str());
  std::string token;
  std::string text;
  int skipped = 0;
  while (std::getline(tokens, token, '\n')) {
    // Lines are counted, not recognised, so this relies on saveGuts writing the root part first,
    // one number to a line.
    if (skipped < 3) {
      ++skipped;
      continue;
    }
    if (!text.empty()) text += ' ';
    text += token;
    // Exactly 160 characters stay whole; 161 or more are cut to 160 and gain three dots, 163 in
    // total.
    if (text.size() > kMaxFieldText) {
      text.resize(kMaxFieldText);
      text += "...";
      break;
    }
  }
  return text;
}

void printTree(const MPersistentObject& object, int depth, std::ostream& out) {
  std::string name = RWFactory::className(object.isA());
  out << std::string(static_cast<size_t>(depth) * 2, ' ') << (name.empty() ? "?" : name) << " (" << object.isA()
      << ") key " << object.GetKey();
  if (!object.IsComposite()) {
    std::string fields = fieldText(object);
    if (!fields.empty()) out << ": " << fields;
    out << '\n';
    return;
  }
  out << " [" << object.GetCount() << "]\n";
  std::unique_ptr<MPersistentIterator> it(object.CreateIterator());
  while (it->Next()) {
    const MPersistentObject* child = it->Current();
    // A null child is passed over without a line of its own.
    if (child) printTree(*child, depth + 1, out);
  }
}

bool isDigit(uint8_t c) { return c >= '0' && c <= '9'; }

}  // namespace

ObjectStreamKind DetectStreamKind(const std::vector<uint8_t>& bytes) {
  if (bytes.size() >= 2 && bytes[0] == 'e' && bytes[1] == 's') return ObjectStreamKind::endian;
  size_t i = 0;
  while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\n' || bytes[i] == '\t' || bytes[i] == '\r')) ++i;
  if (i < bytes.size() && (bytes[i] == ':' || bytes[i] == '@')) {
    size_t k = i + 1;
    bool digits = false;
    while (k < bytes.size() && (isDigit(bytes[k]) || bytes[k] == '-')) {
      digits = true;
      ++k;
    }
    // Both the digits and the line feed are required: ":12" with a line feed is portable, while
    // ":12" followed by a space is read as binary.
    if (digits && k < bytes.size() && bytes[k] == '\n') return ObjectStreamKind::portable;
  }
  return ObjectStreamKind::binary;
}

bool DumpObjectStream(const std::vector<uint8_t>& bytes, std::ostream& out, std::string& error) {
  RWMemInBuf buffer(bytes.data(), bytes.size());
  std::unique_ptr<RWvistream> stream;
  switch (DetectStreamKind(bytes)) {
    case ObjectStreamKind::binary:
      stream.reset(new RWbistream(&buffer));
      break;
    case ObjectStreamKind::portable:
      stream.reset(new RWpistream(&buffer));
      break;
    case ObjectStreamKind::endian:
      stream.reset(new RWeistream(&buffer));
      break;
  }
  std::unique_ptr<MPersistentObject> object(RestoreObjectAs<MPersistentObject>(*stream));
  // A failed stream is reported ahead of a null object, so a broken read gives its offset and only
  // a clean read of nil says that there is no object.
  if (stream->fail() || !object) {
    std::ostringstream text;
    if (stream->fail()) {
      text << "malformed object stream: reading stopped at offset " << buffer.position() << " of " << bytes.size();
    } else {
      text << "the stream holds no object (nil)";
    }
    error = text.str();
    return false;
  }
  printTree(*object, 0, out);
  return true;
}
