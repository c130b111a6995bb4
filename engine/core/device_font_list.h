// One list of printer-resident font descriptions (for example the fonts of one storage
// device), with the time stamp of its source and two optional maps from a number to a string.
#pragma once

#include "engine/core/association.h"
#include "engine/fonts/device_font_description.h"

#include <memory>
#include <vector>

constexpr RWClassID GDeviceFontListId = 856;

class GDeviceFontList : public MPersistentObject {
 public:
  TRV_DECLARE_CLASS(GDeviceFontList);
  static constexpr int32_t kVersion = 3;
  // Answers non-zero for the description searched for.
  typedef int (*MatchFunction)(const GDeviceFontDescription& description, void* userData);

  explicit GDeviceFontList(int32_t key = 0);
  // Copies the descriptions and the time stamp; each map of the other becomes a new map that
  // shares the other's associations.
  GDeviceFontList(const GDeviceFontList& other);
  GDeviceFontList& operator=(const GDeviceFontList& other);
  ~GDeviceFontList() override;

  // Appends a copy.
  void Add(const GDeviceFontDescription& description);
  // Deletes every description and both maps; the time stamp becomes 0.
  void Clear() override;
  // The number of descriptions.
  uint32_t GetCount() const override;
  // Copies the description at the index into the out-parameter and answers 1; 0 past the end
  // (the out-parameter is left alone).
  int GetAt(uint32_t index, GDeviceFontDescription& description) const;
  // The first description for which fn answers non-zero: found points at it inside the list
  // (valid until the list changes) and the answer is 1; else 0.
  virtual int FindIf(MatchFunction fn, void* userData, const GDeviceFontDescription** found) const;

  uint32_t GetTimeStamp() const { return timeStamp_; }
  void SetTimeStamp(uint32_t stamp) { timeStamp_ = stamp; }
  // Take ownership of the map (which may be null), deleting the one held before.
  void SetShortKeyMap(MAssociationList* map);
  void SetLongKeyMap(MAssociationList* map);
  const MAssociationList* GetShortKeyMap() const { return shortKeyMap_.get(); }
  const MAssociationList* GetLongKeyMap() const { return longKeyMap_.get(); }
  // The text held for the low 16 bits of the code in the short-key map, or null (no map, no
  // association, or a value that is not a string attribute).
  const char* FindStringByShortKey(uint32_t code) const;
  // The text held for the full code in the long-key map, or null.
  const char* FindStringByKey(uint32_t code) const;
  // The same as whole strings, whose bytes may hold zeros (a glyph set is data); the list
  // keeps them.
  const RWCString* FindTextByShortKey(uint32_t code) const;
  const RWCString* FindTextByKey(uint32_t code) const;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
  // The time stamp takes no part.
  bool IsEqualTo(const MPersistentObject* other) const override;

 private:
  template <class Stream>
  void SaveFields(Stream& stream) const;
  template <class Stream>
  void RestoreFields(Stream& stream);
  template <class Stream>
  std::unique_ptr<MAssociationList> RestoreMap(Stream& stream);

  std::vector<std::unique_ptr<GDeviceFontDescription>> descriptions_;
  uint32_t timeStamp_ = 0;
  std::unique_ptr<MAssociationList> shortKeyMap_;
  std::unique_ptr<MAssociationList> longKeyMap_;
};
