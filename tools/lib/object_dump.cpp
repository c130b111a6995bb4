// The object-stream dump behind ddfdump.
#include "tools/lib/object_dump.h"

#include "engine/core/association.h"
#include "engine/core/bin.h"
#include "engine/core/capabilities.h"
#include "engine/core/code_list.h"
#include "engine/core/configuration.h"
#include "engine/core/device_font_list_composite.h"
#include "engine/core/display_string.h"
#include "engine/core/form_tray.h"
#include "engine/core/paper_handling_device.h"
#include "engine/core/peripheral_composite.h"
#include "engine/core/persistent.h"
#include "engine/core/range_attribute.h"
#include "engine/core/resource_mapping.h"
#include "engine/core/string_attribute.h"
#include "engine/core/tray.h"
#include "engine/core/value_attribute.h"
#include "os/kit/rwbstream.h"
#include "os/kit/rwfactory.h"
#include "os/kit/rwmembuf.h"
#include "os/kit/rwpstream.h"
#include "os/win32k/eng_code_page.h"
#include "os/win32k/utf.h"

#include <cstdio>
#include <memory>
#include <sstream>

namespace {

// Restores an object from a byte buffer in one of three encodings and prints it as an indented
// tree, with readable values for the kinds it knows. DumpObjectStream chooses the reader, and
// printTree then sends each object to the printer for its kind: peripherals, associations and
// paper-handling devices have their own, other composites list their children, and leaves go
// through valueText. The printers call printTree again for the parts and children they find,
// passing the depth along as the only shared state. Nothing is written before the whole object has
// been restored.
constexpr size_t kMaxFieldText = 160;

// Declared ahead because fieldText uses it before its definition.
std::string escapedText(const std::string& text, bool quoted);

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
    // The root part is dropped by counting lines, so it must come first in what saveGuts writes
    // and take exactly three of them.
    if (skipped < 3) {
      ++skipped;
      continue;
    }
    if (!text.empty()) text += ' ';
    // Escaping has to follow the split: done earlier, it would turn the line feeds between fields
    // into \x0a and leave a single token. The fields are not put in quotes here, so quotes and
    // backslashes stay as they are.
    text += escapedText(token, false);
    // The limit applies to the escaped text, where a control byte such as ESC takes four
    // characters (\x1b) of the 160.
    if (text.size() > kMaxFieldText) {
      text.resize(kMaxFieldText);
      text += "...";
      break;
    }
  }
  return text;
}

// A text from the file made safe for a terminal: a DEVMODE or data file comes from anywhere, and
// its control characters (ESC, BEL, CR, LF, the C1 range) would clear the screen, set colours or
// the window's title, or forge lines.  They and a byte that is no UTF-8 are written as escapes
// (\x1b, \u0085), and in a quoted text the quote and backslash too (\", \\); every other
// letter stays as it was typed.
std::string escapedText(const std::string& text, bool quoted) {
  std::string out;
  char hex[8];
  for (size_t at = 0; at < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[at]);
    // The backslash is escaped along with the quote, so that a typed \x1b, shown as \\x1b in a
    // quoted text, can be told from a real ESC byte, shown as \x1b.
    if (quoted && (c == '"' || c == '\\')) {
      out += '\\';
      out += static_cast<char>(c);
      ++at;
      continue;
    }
    if (c < 0x20 || c == 0x7F) {
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
      ++at;
      continue;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++at;
      continue;
    }
    // A whole UTF-8 sequence, or the byte escaped.
    const size_t length = c >= 0xF0 && c < 0xF5 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
    // The length test comes first, so the loop never reads beyond the text when a sequence is cut
    // off by its end.
    bool whole = length != 0 && at + length <= text.size();
    for (size_t k = 1; whole && k < length; ++k) whole = (static_cast<unsigned char>(text[at + k]) & 0xC0) == 0x80;
    // Only the lead byte is consumed, and the next byte is judged afresh: the bytes C3 41 come out
    // as \xc3 followed by A, so a letter after a broken sequence is not lost.
    if (!whole) {
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
      ++at;
      continue;
    }
    // C1 controls, U+0080 to U+009F.
    const unsigned char second = static_cast<unsigned char>(text[at + 1]);
    if (c == 0xC2 && second < 0xA0) {
      std::snprintf(hex, sizeof hex, "\\u%04x", second);
      out += hex;
    } else {
      out.append(text, at, length);
    }
    at += length;
  }
  return out;
}

// Texts are held in the machine's ANSI code page and shown in the terminal's encoding, UTF-8,
// as they were typed.
std::string quotedText(const RWCString& text) {
  std::u16string wide;
  // When the conversion fails, the original bytes are shown instead, and escapedText writes those
  // it cannot take as a sequence as \x escapes.
  if (!CodePageToUtf16(CP_ACP, text.std().data(), text.std().size(), wide)) {
    return "\"" + escapedText(text.std(), true) + "\"";
  }
  // The conversion must precede the escaping, which expects UTF-8. In code page 1252, for
  // instance, é is the single byte E9, which escapedText would take for the start of a three-byte
  // sequence.
  return "\"" + escapedText(Utf16ToUtf8(wide), true) + "\"";
}

// Each code brings its own leading space, so callers append the result straight after a colon, and
// an empty list adds nothing.
std::string codesText(const GCodeListAttribute& list) {
  std::ostringstream text;
  for (uint32_t i = 0; i < list.GetCount(); ++i) text << ' ' << list.GetEntry(static_cast<int32_t>(i));
  return text.str();
}

// The values of the kinds a printer model is made of, in words; other kinds show their fields
// as the portable kind writes them.
std::string valueText(const MPersistentObject& object) {
  // The casts are tried in order and the first that succeeds decides the wording, so a kind
  // derived from another one listed here must be tested before its base.
  std::ostringstream text;
  if (const GValueAttribute* value = DynCast<GValueAttribute>(&object)) {
    text << "= " << value->GetValue();
  } else if (const GValue32Attribute* value32 = DynCast<GValue32Attribute>(&object)) {
    text << "= " << value32->GetValue();
  } else if (const GStringAttribute* string = DynCast<GStringAttribute>(&object)) {
    text << "= " << quotedText(string->GetValue());
  } else if (const GRangeAttribute* range = DynCast<GRangeAttribute>(&object)) {
    text << "= " << range->GetValue() << " in " << range->GetMin() << ".." << range->GetMax() << " step "
         << range->GetStep();
  } else if (const GSelectionString* selection = DynCast<GSelectionString>(&object)) {
    text << quotedText(selection->GetText()) << " index " << selection->GetIndex();
  } else if (const GMedia* media = DynCast<GMedia>(&object)) {
    text << quotedText(media->GetName()) << " paper " << media->GetPaperId() << " size " << media->GetPaperSize().x
         << "x" << media->GetPaperSize().y << " printable " << media->GetPrintableSize().x << "x"
         << media->GetPrintableSize().y << " at " << media->GetPrintableOrigin().x << ","
         << media->GetPrintableOrigin().y << " orientation " << media->GetOrientation() << " resolution "
         << media->GetResolutionX() << "x" << media->GetResolutionY();
    // The media type is optional; a null one leaves the word out instead of showing empty quotes.
    if (!media->GetMediaType().isNull()) text << " type " << quotedText(media->GetMediaType());
  } else if (const GTray* tray = DynCast<GTray>(&object)) {
    text << quotedText(tray->GetName()) << " id " << tray->GetId() << " capacity " << tray->GetCapacity();
  } else if (const GBin* bin = DynCast<GBin>(&object)) {
    text << quotedText(bin->GetName()) << " id " << bin->GetId() << " capacity " << bin->GetCapacity() << " face "
         << (bin->GetOutputFace() == kFaceDownOutput ? "down" : "up");
  } else if (const GResourceMapping* mapping = DynCast<GResourceMapping>(&object)) {
    text << mapping->GetSourceId() << " -> " << mapping->GetTargetId() << " datum " << mapping->GetDatum();
  } else if (const GFormToTrayDatabase* database = DynCast<GFormToTrayDatabase>(&object)) {
    text << "default form " << database->GetDefaultForm() << " type " << database->GetDefaultMediaType()
         << ", assignments:";
    std::unique_ptr<MPersistentIterator> it(database->GetAssociations().CreateIterator());
    while (it->Next()) {
      const GFormToTrayAssociation* entry = DynCast<GFormToTrayAssociation>(it->Current());
      // Entries of another kind fail the cast and are passed over.
      if (entry)
        text << " tray " << entry->GetTray() << " form " << entry->GetForm() << " type " << entry->GetMediaType();
    }
  } else if (const GDeviceFontList* fonts = DynCast<GDeviceFontList>(&object)) {
    // Only the number of fonts and the time stamp are given, not the fonts themselves.
    text << fonts->GetCount() << " fonts, time stamp " << fonts->GetTimeStamp();
  } else if (const GDisplayStringAttribute* display = DynCast<GDisplayStringAttribute>(&object)) {
    const GDisplayString& shown = display->GetDisplayString();
    text << quotedText(shown.GetText()) << " string " << shown.GetStringId();
    if (!shown.GetResourceModule().isNull()) text << " module " << quotedText(shown.GetResourceModule());
  } else if (const GBookletComposite* booklet = DynCast<GBookletComposite>(&object)) {
    // The booklet and the optional media sizes are code lists with one number of their own, which
    // goes before the colon to keep it apart from the codes.
    text << "paper " << booklet->GetKeyValue() << ":" << codesText(*booklet);
  } else if (const GOptMediaComposite* sizes = DynCast<GOptMediaComposite>(&object)) {
    text << "tray " << sizes->GetTrayId() << ":" << codesText(*sizes);
  } else if (const GCapabilities* capabilities = DynCast<GCapabilities>(&object)) {
    text << capabilities->GetBitCount() << " bits, set:";
    // Set bits are listed by index, counted from 0: eight bits with the first and the sixth set
    // give "8 bits, set: 0 5".
    for (uint32_t bit = 0; bit < capabilities->GetBitCount(); ++bit) {
      if (capabilities->TestBit(bit)) text << ' ' << bit;
    }
  } else {
    return fieldText(object);
  }
  return text.str();
}

std::string indent(int depth) { return std::string(static_cast<size_t>(depth) * 2, ' '); }

// A class id without a registered name shows as "?"; the number in brackets still tells which
// class it was.
std::string classLine(const MPersistentObject& object) {
  std::string name = RWFactory::className(object.isA());
  std::ostringstream line;
  line << (name.empty() ? "?" : name) << " (" << object.isA() << ") key " << object.GetKey();
  return line.str();
}

// Declared ahead because the recursion is mutual: printTree reaches the helpers below, and they
// come back to it for every part and child.
void printTree(const MPersistentObject& object, int depth, std::ostream& out);

// A labelled part of an object that is not one of its children: a peripheral's own settings,
// either side of an association, a paper-handling unit's configurations.
void printPart(const char* label, const MPersistentObject* part, int depth, std::ostream& out) {
  // The label stands at the given depth and the part one level deeper. For an owner at depth 0,
  // whose printer passes 1, the label is indented by two spaces and the part by four. A missing
  // part is written as "none", so its absence can be seen.
  out << indent(depth) << label << ":";
  if (!part) {
    out << " none\n";
    return;
  }
  out << '\n';
  printTree(*part, depth + 1, out);
}

// The depth is that of the children, not of their parent, so callers add one before the call.
void printChildren(const MPersistentObject& object, int depth, std::ostream& out) {
  std::unique_ptr<MPersistentIterator> it(object.CreateIterator());
  while (it->Next()) {
    const MPersistentObject* child = it->Current();
    if (child) printTree(*child, depth, out);
  }
}

// Peripherals keep their default state and configuration beside their children; a composite
// stage's effective ones merge its children's, so only its own are printed.
void printPeripheral(const GPeripheral& peripheral, int depth, std::ostream& out) {
  out << indent(depth) << classLine(peripheral) << " \"" << peripheral.GetName().std() << "\"";
  const GPeripheralComposite* composite = DynCast<GPeripheralComposite>(&peripheral);
  if (composite) out << " [" << composite->GetCount() << "]";
  out << '\n';
  // The cast result selects the getters: a composite is asked for its own state and configuration,
  // a single peripheral for its default ones.
  printPart("default state", composite ? composite->GetOwnDefaultState() : peripheral.GetDefaultState(), depth + 1,
            out);
  printPart("configuration", composite ? composite->GetOwnConfiguration() : peripheral.GetConfiguration(), depth + 1,
            out);
  if (composite) printChildren(*composite, depth + 1, out);
}

// The two sides are printed as labelled parts, and either may be null, which printPart reports as
// "none".
void printAssociation(const MPersistentAssociation& association, int depth, std::ostream& out) {
  out << indent(depth) << classLine(association) << '\n';
  printPart("key", association.GetKeyObject(), depth + 1, out);
  printPart("value", association.GetValueObject(), depth + 1, out);
}

void printPaperHandlingDevice(const GPaperHandlingDevice& device, int depth, std::ostream& out) {
  out << indent(depth) << classLine(device) << ": \"" << device.GetName().std() << "\" kind " << device.GetKind()
      << " optional " << device.IsOptional() << " installed " << device.IsInstalled() << " selected "
      << device.GetConfigurationId() << '\n';
  // The ids are fetched first and each configuration is then looked up by its id; a lookup that
  // yields null still gets its label, followed by "none".
  RWTValOrderedVector<uint16_t> ids;
  device.GetConfigurationIds(ids);
  for (size_t i = 0; i < ids.entries(); ++i) {
    std::string label = "configuration " + std::to_string(ids[i]);
    printPart(label.c_str(), device.FindConfiguration(ids[i]), depth + 1, out);
  }
}

// Kinds that keep parts outside their children are tested before the general case, which would
// print only children or plain fields and so lose those parts. Each special printer writes the
// object's whole entry, heading included, so the function returns straight after it.
void printTree(const MPersistentObject& object, int depth, std::ostream& out) {
  if (const GPeripheral* peripheral = DynCast<GPeripheral>(&object)) return printPeripheral(*peripheral, depth, out);
  if (const MPersistentAssociation* pair = DynCast<MPersistentAssociation>(&object)) {
    return printAssociation(*pair, depth, out);
  }
  if (const GPaperHandlingDevice* device = DynCast<GPaperHandlingDevice>(&object)) {
    return printPaperHandlingDevice(*device, depth, out);
  }
  out << indent(depth) << classLine(object);
  // A font-list set keeps its lists in a composite of its own.
  if (!object.IsComposite() && !IsA<GDeviceFontListComposite>(&object)) {
    std::string fields = valueText(object);
    // A leaf without any text ends after its key, with no dangling colon.
    if (!fields.empty()) out << ": " << fields;
    out << '\n';
    return;
  }
  out << " [" << object.GetCount() << "]\n";
  printChildren(object, depth + 1, out);
}

bool isDigit(uint8_t c) { return c >= '0' && c <= '9'; }

}  // namespace

ObjectStreamKind DetectStreamKind(const std::vector<uint8_t>& bytes) {
  if (bytes.size() >= 2 && bytes[0] == 'e' && bytes[1] == 's') return ObjectStreamKind::endian;
  size_t i = 0;
  while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\n' || bytes[i] == '\t' || bytes[i] == '\r')) ++i;
  // Leading blanks are allowed before the marker of a portable stream, but not before "es", which
  // must be the very first two bytes.
  if (i < bytes.size() && (bytes[i] == ':' || bytes[i] == '@')) {
    size_t k = i + 1;
    bool digits = false;
    while (k < bytes.size() && (isDigit(bytes[k]) || bytes[k] == '-')) {
      digits = true;
      ++k;
    }
    // The marker alone does not decide, since a binary stream may begin with the same byte: "@7"
    // and a line feed is portable, "@" followed by anything but digits or a minus sign is binary.
    if (digits && k < bytes.size() && bytes[k] == '\n') return ObjectStreamKind::portable;
  }
  return ObjectStreamKind::binary;
}

bool DumpObjectStream(const std::vector<uint8_t>& bytes, std::ostream& out, std::string& error) {
  // The stream reads through this buffer, so it is declared first and therefore destroyed last.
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
  // The stream's state is tested even when an object came back, so one restored from a stream that
  // failed is discarded by its unique_ptr and not printed.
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
