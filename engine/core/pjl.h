// The PJL writer: frames every job in Printer Job Language.  At document start it writes the
// whole job header through the job's channel before the generator writes anything; at
// document end it writes the trailer; at abort nothing.
#pragma once

#include "engine/core/attribute_composite.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/peripheral_composite.h"
#include "engine/core/pjl_text.h"

#include <string>

constexpr RWClassID GPJLId = 769;

class GPJL : public GPeripheralComposite {
 public:
  TRV_DECLARE_CLASS(GPJL);
  GPJL();
  explicit GPJL(const RWCString& name);
  GPJL(const RWCString& name, GState* defaultState, GConfiguration* configuration, int32_t key);
  GPJL(const GPJL& other);
  GPJL& operator=(const GPJL& other) = delete;
  ~GPJL() override;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;

  // Only document start, document end and job abort are executed (unless attribute 579 is
  // 0); every other command passes untouched.
  GCommand* ProcessCommand(GCommand* command) override;
  [[nodiscard]] GStatus StartDocument(GDocumentStart* command) override;
  [[nodiscard]] GStatus EndDocument(GDocumentEnd* command) override;
  [[nodiscard]] GStatus AbortJob(GJobAbort* command) override;
  [[nodiscard]] GStatus SetValueAttribute(GValueAttribute* attribute) override;
  [[nodiscard]] GStatus SetStringAttribute(GStringAttribute* attribute) override;
  [[nodiscard]] GStatus SetEnumAttribute(GEnumAttribute* attribute) override;
  [[nodiscard]] GStatus SetRangeAttribute(GRangeAttribute* attribute) override;
  [[nodiscard]] GStatus SetTamsel(GTamsel* generator) override;
  [[nodiscard]] GStatus SetPcl5e(GPcl5e* generator) override;
  [[nodiscard]] GStatus SetPostScript(GPostScript* generator) override;
  [[nodiscard]] GStatus SetMedia(GMedia* attribute) override;

  const RWCString& GetJobName() const { return jobName_; }
  const GState& GetMediaState() const { return mediaState_; }

 private:
  void EnsureSubStates();
  // The job header; the first failure of the children, which see the document start on the way,
  // goes to childFailure.
  std::string ComposeHeader(GDocumentStart* command, GStatus* childFailure);
  // Item 90 of the writer's configuration, else of its printer's.
  MPersistentObject* FindPaperHandlingDevices() const;
  template <class Stream>
  void RestoreFields(Stream& stream);
  template <class Stream>
  void SaveFields(Stream& stream) const;

  GState mediaState_;
  RWCString jobName_;
};
