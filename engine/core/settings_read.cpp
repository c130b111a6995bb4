// Reading tagged settings records and merging each composite into its reference node: a
// child is taken only where the defaults know its key and type, and every default the stream
// lacks is supplied.  The stream is any application's DEVMODE blob, so every length and count
// is checked against what the stream really holds.
#include "engine/core/settings_records.h"

#include "engine/core/association.h"
#include "engine/core/custom_size.h"
#include "engine/core/device_font_list_composite.h"
#include "engine/core/display_string.h"
#include "engine/core/enum_attribute.h"
#include "engine/core/form_tray.h"
#include "engine/core/range_attribute.h"
#include "engine/core/resource_mapping.h"
#include "engine/core/settings_stream.h"
#include "engine/core/string_attribute.h"
#include "engine/core/tintwise_attribute.h"
#include "engine/core/value_attribute.h"
#include "engine/services/stream_wrapper.h"
#include "os/kit/rwcollect.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Keys of the job settings that the compact form (the DEVMODE blob) never carries: the
// printer-wide items live in printer data.
constexpr int32_t kPrinterWideKeys[] = {keys::settings::kPrinterOptions, keys::settings::kStreamOptions,
                                        keys::settings::kPrinterItem368, keys::settings::kSetAside};

// Only MergeTable asks this, and only for the job composite read in compact form.
bool IsPrinterWideKey(int32_t key) {
  for (int32_t wide : kPrinterWideKeys) {
    if (wide == key) return true;
  }
  return false;
}

// The reference node's children by key and attribute type, with a flag for those the stream
// supplied.  Children left out of the table are neither taken from the stream nor supplied.
// Sized to the node, so that a composite of thousands of children stays linear.
class MergeTable {
 public:
  // Entry i stands for child i of the vector, and NeedsDefault is later asked with that same
  // index. A null vector gives an empty table, which matches nothing and supplies nothing.
  MergeTable(const GChildVector* children, bool leaveOutPrinterWide) {
    uint32_t count = children ? children->Count() : 0;
    entries_.resize(count);
    byKey_.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
      const MPersistentObject* child = children->ObjectAt(i);
      Entry& entry = entries_[i];
      entry.key = child->GetKey();
      entry.type = child->GetAttributeType();
      entry.present = !(leaveOutPrinterWide && IsPrinterWideKey(entry.key));
      // Several children may share a key, so each key maps to a list of indices. A child left out
      // here is not found by MarkRead, and its cleared flag keeps NeedsDefault false as well.
      if (entry.present) byKey_[entry.key].push_back(i);
    }
  }

  // Marks every entry with the key and type as read; false when there is none.
  bool MarkRead(int32_t key, RWClassID type) {
    auto found = byKey_.find(key);
    if (found == byKey_.end()) return false;
    bool marked = false;
    for (uint32_t index : found->second) {
      Entry& entry = entries_[index];
      // A key match with another type does not count: a stored string under a key whose default is
      // a value is refused, its entry stays unread, and the default is supplied later.
      if (entry.type != type) continue;
      // Marking an entry twice changes nothing, so a second record with the same key and type is
      // accepted too. Lists depend on this: one watermark in the defaults lets in as many as the
      // stream holds.
      entry.read = true;
      marked = true;
    }
    return marked;
  }

  bool NeedsDefault(uint32_t index) const { return entries_[index].present && !entries_[index].read; }

 private:
  struct Entry {
    int32_t key = 0;
    RWClassID type = 0;
    bool present = false;
    bool read = false;
  };

  std::vector<Entry> entries_;
  std::unordered_map<int32_t, std::vector<uint32_t>> byKey_;
};

// Judges a child that has already been read whole, so refusing it leaves the stream at the next
// tag. A match also marks the table entry, which suppresses its default.
bool Accepts(int32_t recordKey, const MPersistentObject& child, MergeTable& table) {
  // Returns before the table is touched, so the entries stay unread and this composite gets its
  // children from the defaults, whatever the stream held.
  if (recordKey == keys::pages::kModules) return false;
  if (table.MarkRead(child.GetKey(), child.GetAttributeType())) return true;
  if (child.GetKey() == keys::settings::kAcceptedAnywhere) return true;
  return recordKey == keys::settings::kResourceMappings && child.GetAttributeType() == GStringAttributeId;
}

// Entries under these two keys let list items from the stream match by key and type. Copied as
// defaults, they would put a placeholder into a list for which the stream has no item.
bool SuppliedByDefault(int32_t key) { return key != keys::watermark::kItem && key != keys::settings::kJobCustomSize; }

// These three tags share the layout that ReadComposite reads: key, length, children, end byte.
// Other tags give null, and the record is then refused.
GAttributeComposite* NewComposite(uint8_t tag, int32_t key) {
  switch (tag) {
    case kTagAttributeComposite:
      return new GAttributeComposite(key);
    case kTagState:
      return new GState(key);
    case kTagEnum:
      return new GEnumAttribute(key);
    default:
      return nullptr;
  }
}

}  // namespace

// The compact form zero-extends, so a stored 0xFFFF comes back as 65535 and not as -1. Only
// versions and keys are read this way; attribute values have the same width in both forms.
int32_t GSettingsRecordReader::GetWide() {
  if (compact_) return static_cast<int32_t>(stream_.getUInt16());
  return stream_.getInt32();
}

uint8_t GSettingsRecordReader::GetTag() { return static_cast<uint8_t>(stream_.getChar()); }

// Both fields are read before either is tested, so the key is overwritten even when the result is
// false.
bool GSettingsRecordReader::ReadHeader(int32_t& key) {
  int32_t version = GetWide();
  key = GetWide();
  return stream_.good() && version == 1;
}

// Does nothing when the position is already at or past the offset, so a length that is too small
// never moves the stream back.
void GSettingsRecordReader::SkipTo(size_t offset) {
  while (stream_.good() && wrapper_.Tell() < offset) stream_.getChar();
}

// The three list records are read as they stand, without the reference tree. Other tags are
// merged, starting at the root of that tree with depth 0.
MPersistentObject* GSettingsRecordReader::ReadOutermost(uint8_t tag) {
  switch (tag) {
    case kTagDeviceFontLists:
      return ReadDeviceFontLists();
    case kTagAssociationList:
      return ReadAssociationList();
    case kTagResourceMappings:
      return ReadResourceMappings();
    default:
      return ReadComposite(tag, reference_, 0);
  }
}

MPersistentObject* GSettingsRecordReader::ReadComposite(uint8_t tag, const MPersistentObject& referenceParent,
                                                        int depth) {
  GetWide();  // the version is not tested
  int32_t key = GetWide();
  // The stored length counts from here, its own two bytes included, so the position is taken
  // before the field is read. With the field at 100 and 10 bytes of children the length is 14: the
  // end byte lies at 112 and recordEnd is 100 + 14 - 1 = 113.
  size_t lengthOffset = wrapper_.Tell();
  uint16_t length = stream_.getUInt16();
  if (!stream_.good()) return nullptr;
  // Just after this record's end byte; a length below 2 points inside the record itself,
  // where no skip can go.
  size_t recordEnd = lengthOffset + length - 1;
  // The outermost record has depth 0, so depths 0 to 31 are built and a record at 32 gives null.
  // This bounds the recursion that a stream can cause.
  if (depth >= kMaxDepth) return nullptr;

  // The search starts at the parent's counterpart, so the reference tree is descended in step with
  // the stream. For a nested record with an unknown key, the null result makes the enclosing
  // record stop reading children and fill up from its defaults.
  const MPersistentObject* referenceNode = referenceParent.FindByKey(key);
  if (!referenceNode) return nullptr;
  const GAttributeComposite* referenceComposite = DynCast<GAttributeComposite>(referenceNode);
  // When the reference node is not an attribute composite the table is empty, and only the
  // exceptions in Accepts let children in.
  MergeTable table(referenceComposite ? &referenceComposite->Children() : nullptr,
                   compact_ && key == keys::settings::kJob);
  // The class follows the stream's tag, not the reference node. For a nested record the caller's
  // Accepts then compares the type with the defaults.
  std::unique_ptr<GAttributeComposite> result(NewComposite(tag, key));
  if (!result) return nullptr;

  for (;;) {
    uint8_t childTag = GetTag();
    // A stream that fails here does not void the record: the children read so far are kept and the
    // defaults fill the gaps.
    if (!stream_.good() || childTag == kTagEnd) break;
    MPersistentObject* child = ReadChild(childTag, *referenceNode, depth);
    // A null child may have stopped anywhere inside its record, so the next tag cannot be found.
    // Only this record's own length tells where reading can resume.
    if (!child) {
      SkipTo(recordEnd);
      break;
    }
    if (!Accepts(key, *child, table)) {
      delete child;
      continue;
    }
    result->AddChild(child);
  }
  // A record longer than its children (a damaged length or an unread tail) is left whole, so
  // that the enclosing record goes on with its next child.
  SkipTo(recordEnd);

  // Must follow the loop, when the read flags are final. Supplied children come after those of the
  // stream, so their order can differ from that of the defaults.
  if (referenceComposite) {
    const GChildVector& defaults = referenceComposite->Children();
    for (uint32_t i = 0; i < defaults.Count(); ++i) {
      const MPersistentObject* fallback = defaults.ObjectAt(i);
      if (!table.NeedsDefault(i) || !SuppliedByDefault(fallback->GetKey())) continue;
      // The reference tree serves later reads too, while the result belongs to the caller, so the
      // child has to be copied.
      result->AddChild(fallback->DeepCopy());
    }
  }
  return result.release();
}

MPersistentObject* GSettingsRecordReader::ReadChild(uint8_t tag, const MPersistentObject& referenceNode, int depth) {
  if (tag >= kTagSmallValue && tag <= kTagSmallValue + kSmallValueLimit) return ReadValue(tag);
  switch (tag) {
    case kTagAttributeComposite:
    case kTagState:
    case kTagEnum:
      return ReadComposite(tag, referenceNode, depth + 1);
    case kTagValue:
      return ReadValue(tag);
    case kTagTintwise:
      return ReadTintwise();
    case kTagRange:
      return ReadRange();
    case kTagDisplayString:
      return ReadDisplayString();
    case kTagString:
      return ReadString();
    case kTagFormToTray:
      return ReadFormToTray();
    case kTagCustomSize:
      return ReadCustomSize();
    // The list tags 12, 15 and 16 have no case here, since only ReadOutermost reads them.
    default:
      return nullptr;
  }
}

MPersistentObject* GSettingsRecordReader::ReadValue(uint8_t tag) {
  int32_t key = GetWide();
  // Tag 115 means the value 5, with nothing after the key; tag 3 is followed by a 16-bit value.
  int16_t value = tag == kTagValue ? stream_.getInt16() : static_cast<int16_t>(tag - kTagSmallValue);
  if (!stream_.good()) return nullptr;
  return new GValueAttribute(value, key);
}

MPersistentObject* GSettingsRecordReader::ReadString() {
  int32_t key = GetWide();
  uint16_t count = stream_.getUInt16();
  if (!stream_.good()) return nullptr;
  std::string text;
  // The count includes the terminating byte: 6 means five characters and one more byte, 1 an empty
  // string with its terminator, 0 an empty string with nothing after the count.
  if (count > 1) {
    text.resize(count - 1u);
    if (!stream_.getChars(&text[0], text.size())) return nullptr;
  }
  if (count >= 1) stream_.getChar();  // the terminating byte
  if (!stream_.good()) return nullptr;
  return new GStringAttribute(RWCString(text), key);
}

MPersistentObject* GSettingsRecordReader::ReadRange() {
  int32_t key = 0;
  if (!ReadHeader(key)) return nullptr;
  int16_t minimum = stream_.getInt16();
  int16_t maximum = stream_.getInt16();
  int16_t step = stream_.getInt16();
  int16_t value = stream_.getInt16();
  if (!stream_.good()) return nullptr;
  return new GRangeAttribute(minimum, maximum, step, value, key);
}

MPersistentObject* GSettingsRecordReader::ReadTintwise() {
  int32_t key = 0;
  if (!ReadHeader(key)) return nullptr;
  uint8_t settings[6];
  for (uint8_t& setting : settings) setting = static_cast<uint8_t>(stream_.getChar());
  if (!stream_.good()) return nullptr;
  return new GTintwiseAttribute(key, settings[0], settings[1], settings[2], settings[3], settings[4], settings[5]);
}

MPersistentObject* GSettingsRecordReader::ReadDisplayString() {
  int32_t key = 0;
  if (!ReadHeader(key)) return nullptr;
  RWCString text;
  RWCString module;
  uint16_t stringId = 0;
  // Text, string id, module is the order WriteDisplayString uses; the constructor takes the id
  // before the text.
  stream_ >> text;
  stream_ >> stringId;
  stream_ >> module;
  if (!stream_.good()) return nullptr;
  return new GDisplayStringAttribute(key, stringId, text.data(), module.data());
}

MPersistentObject* GSettingsRecordReader::ReadCustomSize() {
  int32_t key = 0;
  if (!ReadHeader(key)) return nullptr;
  int16_t id = stream_.getInt16();
  RWCString name;
  stream_ >> name;
  int16_t unit = stream_.getInt16();
  uint32_t width = stream_.getUInt32();
  uint32_t height = stream_.getUInt32();
  if (!stream_.good()) return nullptr;
  GCustomMediaSize* size = new GCustomMediaSize(id, name, unit, 0, 0);
  size->SetSize(width, height);
  size->SetKey(key);
  return size;
}

MPersistentObject* GSettingsRecordReader::ReadFormToTray() {
  int32_t key = 0;
  if (!ReadHeader(key)) return nullptr;
  // The stored defaults are not applied: the database keeps its own.
  stream_.getInt16();
  stream_.getInt16();
  // The record carries no length, so a database cut short is dropped as a whole, and the enclosing
  // composite skips to its own end.
  std::unique_ptr<GFormToTrayDatabase> database(new GFormToTrayDatabase(key));
  for (;;) {
    uint8_t tag = GetTag();
    if (!stream_.good()) return nullptr;
    if (tag == kTagEnd) break;
    int32_t associationKey = 0;
    // An association of another version has no known size: the database cannot be read.
    if (!ReadHeader(associationKey)) return nullptr;
    int16_t tray = stream_.getInt16();
    int16_t mediaType = stream_.getInt16();
    int16_t form = stream_.getInt16();
    if (!stream_.good()) return nullptr;
    // The stream holds the media type before the form, but SetAssignment takes the form first. All
    // are int16_t, so the compiler would not notice a swap.
    database->SetAssignment(tray, form, mediaType);
  }
  return database.release();
}

// Outermost lists.  A record the list reader cannot size (another version, a damaged
// object) ends the list; what was read before it is kept.

MPersistentObject* GSettingsRecordReader::ReadDeviceFontLists() {
  int32_t key = 0;
  if (!ReadHeader(key)) return nullptr;
  stream_.getUInt16();  // the length is not used
  if (!stream_.good()) return nullptr;
  std::unique_ptr<GDeviceFontListComposite> lists(new GDeviceFontListComposite);
  for (;;) {
    uint8_t tag = GetTag();
    if (!stream_.good() || tag == kTagEnd) break;
    // This record has no key, and its version is compared with kVersion instead of 1, so
    // ReadHeader does not fit.
    if (GetWide() != GDeviceFontList::kVersion || !stream_.good()) break;
    GDeviceFontList* list = RestoreObjectAs<GDeviceFontList>(stream_);
    if (!list) break;
    if (!stream_.good()) {
      // A list that already has references is held elsewhere and must not be deleted here.
      if (list->GetReferenceCount() <= 0) delete list;
      break;
    }
    lists->AddList(list);
  }
  return lists.release();
}

MPersistentObject* GSettingsRecordReader::ReadAssociationList() {
  int32_t key = 0;
  if (!ReadHeader(key)) return nullptr;
  stream_.getUInt16();
  if (!stream_.good()) return nullptr;
  std::unique_ptr<MAssociationList> list(new MAssociationList(key));
  for (;;) {
    uint8_t tag = GetTag();
    if (!stream_.good() || tag == kTagEnd) break;
    int32_t associationKey = 0;
    if (!ReadHeader(associationKey)) break;
    int16_t keyValue = stream_.getInt16();
    int16_t kind = stream_.getInt16();
    if (!stream_.good()) break;
    MPersistentObject* value = nullptr;
    // Both kinds store just a text; a selection is rebuilt with the association's key value as its
    // second argument.
    if (kind == kAssociationString || kind == kAssociationSelection) {
      RWCString text;
      stream_ >> text;
      if (!stream_.good()) break;
      value = kind == kAssociationString ? static_cast<MPersistentObject*>(new GStringAttribute(text, 0))
                                         : new GSelectionString(text.data(), keyValue, 0);
    } else if (kind == kAssociationValue) {
      int16_t number = stream_.getInt16();
      if (!stream_.good()) break;
      value = new GValueAttribute(number, 0);
    } else if (kind == kAssociationObject) {
      bool created = false;
      RWCollectable* object = rwRestoreObject(stream_, created);
      MPersistentObject* engineObject = dynamic_cast<MPersistentObject*>(object);
      // When created is false, this call did not make the object, so it is neither taken nor
      // deleted. A new object of a foreign class is deleted.
      if (!stream_.good() || !engineObject || !created) {
        if (created) delete object;
        break;
      }
      value = engineObject;
      value->SetKey(0);
    } else {
      break;
    }
    list->AddChild(new MPersistentAssociation(new GValueAttribute(keyValue, 0), value, 0));
  }
  return list.release();
}

MPersistentObject* GSettingsRecordReader::ReadResourceMappings() {
  int32_t key = 0;
  if (!ReadHeader(key)) return nullptr;
  stream_.getUInt16();
  if (!stream_.good()) return nullptr;
  std::unique_ptr<GResourceMappingList> list(new GResourceMappingList(key));
  for (;;) {
    uint8_t tag = GetTag();
    if (!stream_.good() || tag == kTagEnd) break;
    int32_t mappingKey = 0;
    if (!ReadHeader(mappingKey)) break;
    int16_t sourceId = stream_.getInt16();
    int16_t targetId = stream_.getInt16();
    // The datum has 32 bits in both forms, unlike the mapping's key.
    int32_t datum = stream_.getInt32();
    if (!stream_.good()) break;
    std::unique_ptr<GResourceMapping> mapping(new GResourceMapping(datum, sourceId, targetId, 0));
    // A mapping the list refuses stays with the unique_ptr and is destroyed, and reading goes on
    // with the next record.
    if (list->AddMapping(mapping.get())) mapping.release();
  }
  return list.release();
}
