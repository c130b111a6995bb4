// The colour-attributes filter: gives every text, vector and raster command the halftone and
// colour-map entries the job chose for its kind of object (item 295), for the generator to
// resolve against its lists.  A command that carries its own keeps it.
#pragma once

#include "engine/core/peripheral.h"

class GDevice;

constexpr RWClassID GTintwiseFilterId = 1107;

class GTintwiseFilter : public GPeripheral {
 public:
  TRV_DECLARE_CLASS(GTintwiseFilter);
  GTintwiseFilter();
  GTintwiseFilter(const RWCString& name, GState* defaultState, GConfiguration* configuration, int32_t key,
                  int32_t active = 0);
  // The copy starts as a new filter in its own fields.
  GTintwiseFilter(const GTintwiseFilter& other);
  GTintwiseFilter& operator=(const GTintwiseFilter& other) = delete;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;

  // A page held in a page file passes on unread: its members get their entries as the later
  // stages read them (below); any other command as every stage's.
  GCommand* ProcessCommand(GCommand* command) override;
  GCountedHandle ExecuteCommand(GCountedHandle& handle) override;
  void ApplyAttributes(GAttributeComposite*) override {}
  [[nodiscard]] GStatus SendChangedAttributes(int32_t) override { return kStatusOk; }
  uint32_t GetPageFlags() override { return 0; }
  // Reads the settings afresh; deactivates the filter when they ask for nothing.  Always 0.
  [[nodiscard]] GStatus StartDocument(GDocumentStart* command) override;
  [[nodiscard]] GStatus EndDocument(GDocumentEnd*) override { return ResetSettings(); }
  [[nodiscard]] GStatus EndManualDuplexFirstHalf(GManualDuplexFirstHalf*) override { return ResetSettings(); }
  [[nodiscard]] GStatus AbortJob(GJobAbort*) override { return ResetSettings(); }

  // Reads the six entries of item 295 once per document, when the device prints in grey
  // (colour capability 0 or 1); a missing one is -1.  Always 0.
  virtual GStatus ReadSettings(const MPersistentObject* settings);
  // Lets the next ReadSettings read.  Always 0.
  virtual GStatus ResetSettings();

  int32_t IsAttaching() const { return attaching_; }
  // The kind's entries: kTintwiseText, kTintwiseGraphics or kTintwiseRaster.
  int32_t GetHalftoneEntry(int kind) const { return entries_.halftones[kind]; }
  int32_t GetColorMapEntry(int kind) const { return entries_.colorMaps[kind]; }

 private:
  template <class Stream>
  void RestoreFields(Stream& stream);
  // The six entries, by kind.
  struct Entries {
    int32_t halftones[3] = {0, 0, 0};
    int32_t colorMaps[3] = {0, 0, 0};
  };
  // Adds the kind's halftone and colour map to the command's attributes where it has none.
  static void Attach(GCommand& command, const Entries& entries);
  // Attach for a command, or for every member of a composite, members of members too.
  static void AttachThroughout(GCommand& command, const Entries& entries);

  GDevice* device_ = nullptr;
  int32_t attaching_ = 0;
  int32_t settingsRead_ = 0;
  Entries entries_;
};
