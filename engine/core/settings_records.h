// The record writer and reader behind GSettingsStreamer, one pass each over a tree or a
// stream.
#pragma once

#include "engine/core/attribute_composite.h"
#include "engine/core/attribute_keys.h"

#include <cstdint>

class GInputStreamWrapper;
class GOutputStreamWrapper;
class RWvistream;
class RWvostream;

// Record tags.
enum GSettingsTag : uint8_t {
  kTagEnd = 0,
  kTagAttributeComposite = 1,
  kTagState = 2,
  kTagValue = 3,
  kTagTintwise = 4,
  kTagRange = 5,
  kTagDisplayString = 6,
  kTagString = 7,
  kTagFormToTray = 8,
  kTagEnum = 9,
  kTagFormToTrayAssociation = 10,
  kTagCustomSize = 11,
  kTagDeviceFontLists = 12,
  kTagDeviceFontList = 14,
  kTagAssociationList = 15,
  kTagResourceMappings = 16,
  kTagAssociation = 17,
  kTagResourceMapping = 18,
  kTagSmallValue = 110,  // + a value of 0..20, which the record then leaves out
};
constexpr int16_t kSmallValueLimit = 20;

// Kinds of the value of a tag-17 association record.
constexpr int16_t kAssociationString = 0;
constexpr int16_t kAssociationValue = 1;
constexpr int16_t kAssociationSelection = 2;
constexpr int16_t kAssociationObject = 9;

class GSettingsRecordWriter {
 public:
  GSettingsRecordWriter(RWvostream& stream, GOutputStreamWrapper& wrapper, bool compact)
      : stream_(stream), wrapper_(wrapper), compact_(compact) {}
  // The tree as one composite record; 1 when every object had a record and the stream held.
  int WriteTree(const MPersistentObject& tree);

 private:
  int WriteComposite(const MPersistentObject& composite);
  int WriteChild(const MPersistentObject& child);
  int WriteValue(const MPersistentObject& object);
  int WriteString(const MPersistentObject& object);
  int WriteRange(const MPersistentObject& object);
  int WriteTintwise(const MPersistentObject& object);
  int WriteDisplayString(const MPersistentObject& object);
  int WriteCustomSize(const MPersistentObject& object);
  int WriteFormToTray(const MPersistentObject& object);
  int WriteDeviceFontList(const MPersistentObject& object);
  int WriteAssociation(const MPersistentObject& object);
  int WriteResourceMapping(const MPersistentObject& object);
  void PutHeader(uint8_t tag, int32_t key);  // tag, version 1, key
  void PutTag(uint8_t tag);
  void PutWide(int32_t value);  // a version or key: 16 or 32 bits by form
  bool Good() const;

  RWvostream& stream_;
  GOutputStreamWrapper& wrapper_;
  bool compact_;
};

class GSettingsRecordReader {
 public:
  // Composite records nest at most this deep; deeper ones give no child.
  static constexpr int kMaxDepth = 32;

  GSettingsRecordReader(RWvistream& stream, GInputStreamWrapper& wrapper, bool compact,
                        const GAttributeComposite& reference)
      : stream_(stream), wrapper_(wrapper), compact_(compact), reference_(reference) {}
  // The outermost record after the signature, merged into the reference tree; null when it
  // cannot be read.
  MPersistentObject* ReadOutermost(uint8_t tag);

 private:
  MPersistentObject* ReadComposite(uint8_t tag, const MPersistentObject& referenceParent, int depth);
  MPersistentObject* ReadChild(uint8_t tag, const MPersistentObject& referenceNode, int depth);
  MPersistentObject* ReadValue(uint8_t tag);
  MPersistentObject* ReadString();
  MPersistentObject* ReadRange();
  MPersistentObject* ReadTintwise();
  MPersistentObject* ReadDisplayString();
  MPersistentObject* ReadCustomSize();
  MPersistentObject* ReadFormToTray();
  MPersistentObject* ReadDeviceFontLists();
  MPersistentObject* ReadAssociationList();
  MPersistentObject* ReadResourceMappings();
  // Version and key; false when the stream failed or the version is not 1.
  bool ReadHeader(int32_t& key);
  int32_t GetWide();
  uint8_t GetTag();
  // Reads single bytes up to the offset (never past the end of the data).
  void SkipTo(size_t offset);

  RWvistream& stream_;
  GInputStreamWrapper& wrapper_;
  bool compact_;
  const GAttributeComposite& reference_;
};
