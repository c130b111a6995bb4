// Writing a settings tree as tagged records: one pass, each composite's length back-patched
// once its children are out.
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

namespace {

// The record tag of a composite's attribute type, 0 when the type has no composite record.
uint8_t CompositeTag(RWClassID type) {
  // Zero can mean "no composite record" because tag 0 is the end byte and so never opens a record.
  // WriteChild relies on this to choose between nesting and a plain record.
  switch (type) {
    case GAttributeCompositeId:
      return kTagAttributeComposite;
    case GStateId:
      return kTagState;
    case GEnumAttributeId:
      return kTagEnum;
    case MAssociationListId:
      return kTagAssociationList;
    case GDeviceFontListCompositeId:
      return kTagDeviceFontLists;
    case GResourceMappingListId:
      return kTagResourceMappings;
    default:
      return 0;
  }
}

constexpr long kMaxRecordLength = 0xFFFF;

}  // namespace

// The outermost object must itself have a composite tag; a lone value or string gives 0 with no
// record written.
int GSettingsRecordWriter::WriteTree(const MPersistentObject& tree) {
  int result = WriteComposite(tree);
  return result && Good() ? 1 : 0;
}

bool GSettingsRecordWriter::Good() const { return stream_.good(); }

void GSettingsRecordWriter::PutTag(uint8_t tag) { stream_ << tag; }

// The compact form writes only the low 16 bits, so versions and keys must fit them. GetWide in the
// reader must use the same widths.
void GSettingsRecordWriter::PutWide(int32_t value) {
  if (compact_) {
    stream_ << static_cast<uint16_t>(value);
    return;
  }
  stream_ << value;
}

void GSettingsRecordWriter::PutHeader(uint8_t tag, int32_t key) {
  PutTag(tag);
  PutWide(1);
  PutWide(key);
}

int GSettingsRecordWriter::WriteComposite(const MPersistentObject& composite) {
  // The tag is settled before any byte goes out, so an unsupported type leaves the stream as it
  // was.
  uint8_t tag = CompositeTag(composite.GetAttributeType());
  if (tag == 0) return 0;
  PutHeader(tag, composite.GetKey());
  // This offset serves twice: as the place to patch and as the origin of the length. It is
  // therefore taken after the header and before the two placeholder bytes.
  long lengthOffset = wrapper_.Tell();
  if (lengthOffset < 0) return 0;
  stream_ << uint16_t(0);

  int result = 1;
  // The children sit in three unrelated kinds of container, hence the three branches with the same
  // loop. The first child that fails stops the loop, but the record is still closed below, so that
  // the lengths of the enclosing records stay right.
  if (const GAttributeComposite* attributes = DynCast<GAttributeComposite>(&composite)) {
    const GChildVector& children = attributes->Children();
    for (uint32_t i = 0; result && i < children.Count(); ++i) result = WriteChild(*children.ObjectAt(i));
  } else if (const MPersistentComposite* list = DynCast<MPersistentComposite>(&composite)) {
    const GChildVector& children = list->Children();
    for (uint32_t i = 0; result && i < children.Count(); ++i) result = WriteChild(*children.ObjectAt(i));
  } else if (const GDeviceFontListComposite* fonts = DynCast<GDeviceFontListComposite>(&composite)) {
    for (uint32_t i = 0; result && i < fonts->GetCount(); ++i) result = WriteChild(*fonts->GetAt(i));
  } else {
    result = 0;
  }
  if (!Good()) return 0;

  long childrenEnd = wrapper_.Tell();
  // The count covers the length field and the children, plus 2: one for the end byte still to come
  // and one that the reader takes off again. With the field at 100 and 10 bytes of children,
  // childrenEnd is 112 and the length 14. Children may thus take up to 65531 bytes.
  long length = childrenEnd - lengthOffset + 2;
  // A record longer than its 16-bit length can say is closed all the same, but the tree is
  // reported as not written: a reader would skip by the wrong length.
  if (childrenEnd < lengthOffset || length > kMaxRecordLength) result = 0;
  if (!wrapper_.Seek(lengthOffset)) return 0;
  stream_ << static_cast<uint16_t>(length);
  // The position must return to the end of the children before the end byte is put; otherwise that
  // byte would overwrite the start of the first child.
  if (!wrapper_.Seek(childrenEnd)) return 0;
  PutTag(kTagEnd);
  return result;
}

int GSettingsRecordWriter::WriteChild(const MPersistentObject& child) {
  RWClassID type = child.GetAttributeType();
  // Composite types are sorted out first and recurse through WriteComposite; the switch handles
  // the types with a record of their own. A type in neither group gives 0, which makes the whole
  // Write report failure.
  if (CompositeTag(type) != 0) return WriteComposite(child);
  switch (type) {
    case GRangeAttributeId:
      return WriteRange(child);
    case GValueAttributeId:
      return WriteValue(child);
    case MPersistentAssociationId:
      return WriteAssociation(child);
    case GCustomMediaSizeId:
      return WriteCustomSize(child);
    case GStringAttributeId:
      return WriteString(child);
    case GDisplayStringAttributeId:
      return WriteDisplayString(child);
    case GTintwiseAttributeId:
      return WriteTintwise(child);
    case GDeviceFontListId:
      return WriteDeviceFontList(child);
    case GResourceMappingId:
      return WriteResourceMapping(child);
    case GFormToTrayDatabaseId:
      return WriteFormToTray(child);
    default:
      return 0;
  }
}

int GSettingsRecordWriter::WriteValue(const MPersistentObject& object) {
  const GValueAttribute* value = DynCast<GValueAttribute>(&object);
  if (!value) return 0;
  int16_t v = value->GetValue();
  // A value from 0 to 20 is folded into the tag: 5 becomes tag 115 followed by the key alone. 21
  // and -1 take the longer record below, with tag 3 and 16 bits of value.
  if (v >= 0 && v <= kSmallValueLimit) {
    PutTag(static_cast<uint8_t>(kTagSmallValue + v));
    PutWide(value->GetKey());
    return Good();
  }
  PutTag(kTagValue);
  PutWide(value->GetKey());
  stream_ << v;
  return Good();
}

int GSettingsRecordWriter::WriteString(const MPersistentObject& object) {
  const GStringAttribute* string = DynCast<GStringAttribute>(&object);
  if (!string) return 0;
  const RWCString& text = string->GetValue();
  // The count includes the terminating byte and must fit 16 bits.
  if (text.length() >= 0xFFFF) return 0;
  PutTag(kTagString);
  PutWide(string->GetKey());
  // Five characters give a count of 6. The reader takes one less than the count as text and then
  // one more byte, so the terminator must be written and counted.
  stream_ << static_cast<uint16_t>(text.length() + 1);
  stream_.putChars(text.data(), text.length());
  stream_ << uint8_t(0);
  return Good();
}

int GSettingsRecordWriter::WriteRange(const MPersistentObject& object) {
  const GRangeAttribute* range = DynCast<GRangeAttribute>(&object);
  if (!range) return 0;
  PutHeader(kTagRange, range->GetKey());
  // Minimum, maximum, step, value: ReadRange takes four 16-bit numbers in just this order.
  stream_ << range->GetMin() << range->GetMax() << range->GetStep() << range->GetValue();
  return Good();
}

int GSettingsRecordWriter::WriteTintwise(const MPersistentObject& object) {
  const GTintwiseAttribute* tints = DynCast<GTintwiseAttribute>(&object);
  if (!tints) return 0;
  PutHeader(kTagTintwise, tints->GetKey());
  // ReadTintwise takes exactly six bytes, two for each kind, so kKinds times 2 must stay 6 or both
  // sides must change together.
  for (int kind = 0; kind < GTintwiseAttribute::kKinds; ++kind) {
    for (int which = 0; which < 2; ++which) {
      uint8_t setting = 0;
      if (!tints->GetSetting(kind, which, setting)) return 0;
      stream_ << setting;
    }
  }
  return Good();
}

int GSettingsRecordWriter::WriteDisplayString(const MPersistentObject& object) {
  const GDisplayStringAttribute* display = DynCast<GDisplayStringAttribute>(&object);
  if (!display) return 0;
  const GDisplayString& string = display->GetDisplayString();
  PutHeader(kTagDisplayString, display->GetKey());
  // The fields carry no marks of their own, so ReadDisplayString depends on this order and on the
  // id being 16 bits wide.
  stream_ << string.GetText();
  stream_ << string.GetStringId();
  stream_ << string.GetResourceModule();
  return Good();
}

int GSettingsRecordWriter::WriteCustomSize(const MPersistentObject& object) {
  const GCustomMediaSize* size = DynCast<GCustomMediaSize>(&object);
  if (!size) return 0;
  PutHeader(kTagCustomSize, size->GetKey());
  stream_ << size->GetId();
  stream_ << size->GetName();
  // The cast fixes the unit at the 16 bits that ReadCustomSize takes, whatever type GetUnit
  // returns.
  stream_ << static_cast<int16_t>(size->GetUnit());
  stream_ << size->GetSize().width << size->GetSize().height;
  return Good();
}

int GSettingsRecordWriter::WriteFormToTray(const MPersistentObject& object) {
  const GFormToTrayDatabase* database = DynCast<GFormToTrayDatabase>(&object);
  if (!database) return 0;
  PutHeader(kTagFormToTray, database->GetKey());
  // The reader passes over these two numbers, but they must be present, since it expects the first
  // association tag right after them.
  stream_ << database->GetDefaultMediaType() << database->GetDefaultForm();
  const GChildVector& associations = database->GetAssociations().Children();
  for (uint32_t i = 0; i < associations.Count(); ++i) {
    const GFormToTrayAssociation* association = DynCast<GFormToTrayAssociation>(associations.ObjectAt(i));
    if (!association) return 0;
    // Each association opens with a nonzero tag, which is how the reader tells another one from
    // the end byte. The record has no length field, so that end byte alone closes it.
    PutHeader(kTagFormToTrayAssociation, association->GetKey());
    stream_ << association->GetTray() << association->GetMediaType() << association->GetForm();
  }
  PutTag(kTagEnd);
  return Good();
}

int GSettingsRecordWriter::WriteDeviceFontList(const MPersistentObject& object) {
  const GDeviceFontList* list = DynCast<GDeviceFontList>(&object);
  if (!list) return 0;
  PutTag(kTagDeviceFontList);
  // PutHeader would write version 1 and a key. This record has its own version, which the reader
  // compares with kVersion, and no key.
  PutWide(GDeviceFontList::kVersion);
  rwSaveObject(stream_, list);
  return Good();
}

int GSettingsRecordWriter::WriteAssociation(const MPersistentObject& object) {
  const MPersistentAssociation* association = DynCast<MPersistentAssociation>(&object);
  if (!association) return 0;
  // The record names its key object by a 16-bit value only.
  const GValueAttribute* keyValue = DynCast<GValueAttribute>(association->GetKeyObject());
  if (!keyValue) return 0;
  const MPersistentObject* value = association->GetValueObject();
  PutHeader(kTagAssociation, association->GetKey());
  // The key value comes before the kind because the reader needs it for the key object and also to
  // rebuild a selection.
  stream_ << keyValue->GetValue();
  if (const GStringAttribute* string = DynCast<GStringAttribute>(value)) {
    // The kind constants are int16_t, and that type decides how many bytes go out here; the reader
    // takes the kind as 16 bits.
    stream_ << kAssociationString << string->GetValue();
  } else if (const GValueAttribute* number = DynCast<GValueAttribute>(value)) {
    stream_ << kAssociationValue << number->GetValue();
  } else if (const GSelectionString* selection = DynCast<GSelectionString>(value)) {
    stream_ << kAssociationSelection << selection->GetText();
  } else {
    // Values of other classes are saved as whole objects. The reader accepts such an object only
    // if it turns out to be an MPersistentObject, and sets its key to 0.
    stream_ << kAssociationObject;
    rwSaveObject(stream_, value);
  }
  return Good();
}

int GSettingsRecordWriter::WriteResourceMapping(const MPersistentObject& object) {
  const GResourceMapping* mapping = DynCast<GResourceMapping>(&object);
  if (!mapping) return 0;
  PutHeader(kTagResourceMapping, mapping->GetKey());
  // Source, target, datum is the stream's order, while the reader's constructor call takes the
  // datum first.
  stream_ << mapping->GetSourceId() << mapping->GetTargetId() << mapping->GetDatum();
  return Good();
}
