// A paper-handling unit: an input unit (trays) or an output unit (bins), optional or standard,
// with its configurations keyed by id, the selected one, and how the user interface's
// configuration discovery recognises it.
#pragma once

#include "engine/core/attribute_composite.h"
#include "engine/core/display_string.h"
#include "os/kit/rwcontainers.h"

#include <vector>

constexpr RWClassID GPaperHandlingDeviceId = 1010;

// Kinds of units.
constexpr int32_t kInputUnit = 0;   // configurations hold trays
constexpr int32_t kOutputUnit = 1;  // configurations hold bins

// How the configuration discovery recognises a unit in the printer's reply.
constexpr int32_t kMatchNameOccurs = 1;  // the unit's name occurs in a reported model name
constexpr int32_t kMatchNameEquals = 2;  // the unit's name equals a reported model name
constexpr int32_t kMatchPerConfiguration = 3;

class GPaperHandlingDevice : public GAttribute {
 public:
  TRV_DECLARE_CLASS(GPaperHandlingDevice);
  // Configurations hash by id into this many buckets; the order shows in the stored form and
  // in the selection after a removal.
  static constexpr size_t kConfigurationBuckets = 16;

  GPaperHandlingDevice();
  // A unit that is not optional is always installed.
  GPaperHandlingDevice(const RWCString& name, int32_t kind, int32_t optional, int32_t installed, int32_t matchMode,
                       int32_t replyKind, int32_t key = 0);
  GPaperHandlingDevice(uint16_t displayId, const RWCString& name, int32_t kind, int32_t optional, int32_t installed,
                       int32_t matchMode, int32_t replyKind, const char* text, const char* module, int32_t key = 0);
  // Shares every configuration composite with the other unit.
  GPaperHandlingDevice(const GPaperHandlingDevice& other);
  GPaperHandlingDevice& operator=(const GPaperHandlingDevice& other);

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
  // The configurations' contents take no part, only their number.
  bool IsEqualTo(const MPersistentObject* other) const override;
  // Over the trays or bins of the selected configuration (nothing when it has no entry).
  MPersistentIterator* CreateIterator() const override;
  // Units never reach a handler: answers 1.
  [[nodiscard]] GStatus SendToHandler(GPeripheral* handler) override;

  // Stores the composite under the id, releasing one stored there before; the first
  // configuration becomes the selected one.  A null composite is not stored.
  void AddConfiguration(uint16_t id, GAttributeComposite* composite);
  // The removed composite, owned by the caller (a copy when it is held elsewhere), or null.
  // Removing the selected configuration selects the first remaining one in dictionary order.
  GAttributeComposite* RemoveConfiguration(uint16_t id);
  // 1 when the configuration exists and is now selected; 0, and nothing changes, otherwise.
  int SelectConfiguration(uint16_t id);
  // The composite (no new reference) or null.
  GAttributeComposite* FindConfiguration(uint16_t id) const;
  int HasConfiguration(uint16_t id) const { return FindConfiguration(id) ? 1 : 0; }
  uint16_t GetConfigurationId() const { return selectedId_; }
  uint32_t GetConfigurationCount() const { return static_cast<uint32_t>(configurations_.entries()); }
  // Empties the list and appends every id in dictionary order.
  void GetConfigurationIds(RWTValOrderedVector<uint16_t>& ids) const;
  // Children of the selected configuration; 0 when it has no entry.
  uint32_t GetEntryCount() const;
  // The smallest non-zero and the largest child count over all configurations; 0 when none.
  uint32_t GetMinEntryCount() const;
  uint32_t GetMaxEntryCount() const;

  RWCString GetName() const { return name_; }
  int32_t GetKind() const { return kind_; }
  int32_t IsOptional() const { return optional_; }
  int32_t IsInstalled() const { return installed_; }
  // 0 also makes the unit installed.
  void SetOptional(int32_t optional);
  // Only an optional unit can be installed or removed: 1 when stored, else 0.
  int SetInstalled(int32_t installed);
  int32_t GetMatchMode() const { return matchMode_; }
  int32_t GetReplyKind() const { return replyKind_; }
  // Store the value and answer the previous one.
  int32_t SetMatchMode(int32_t matchMode);
  int32_t SetReplyKind(int32_t replyKind);
  const GDisplayString& GetDisplayString() const { return displayString_; }
  void SetDisplayString(const GDisplayString& displayString) { displayString_ = displayString; }

 private:
  struct IdHash {
    size_t operator()(uint16_t id) const { return id; }
  };
  typedef RWTValHashDictionary<uint16_t, GCountedHandle, IdHash> ConfigurationMap;

  template <class Stream>
  void SaveFields(Stream& stream) const;
  template <class Stream>
  void RestoreFields(Stream& stream);

  RWCString name_;
  int32_t kind_ = kInputUnit;
  int32_t optional_ = 1;
  int32_t installed_ = 0;
  uint16_t selectedId_ = 0;
  ConfigurationMap configurations_;
  int32_t matchMode_ = 0;
  int32_t replyKind_ = 0;
  GDisplayString displayString_;
  // Composites that a restore read and then replaced under a repeated id: the restore's
  // numbering still names them, so they live as long as the unit.
  std::vector<GCountedHandle> replacedByRestore_;
};
