// A PDL device for tests: job settings with empty document, page and job items, no printer
// identity, and the document start the DDI layer would make.
#pragma once

#include "engine/core/attribute_composite.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/document_channel.h"
#include "engine/core/document_command.h"
#include "engine/core/value_attribute.h"
#include "engine/devices/pdl_device.h"

class TestPdlDevice : public GPdlDevice {
 public:
  TestPdlDevice() { SetJobSettings(NewJobSettings()); }
  void ClearAppFlags() override {}
  GAttributeComposite* CreateJobSettings() override { return NewJobSettings(); }
  GAttributeComposite* CreateDefaultSettings() override { return NewJobSettings(); }
  GPrinterIdentity* GetPrinterIdentity() override { return nullptr; }
  HANDLE GetDevicePrinterHandle() const override { return nullptr; }
  uint32_t GetServerId() override { return 1; }
  GStatus CheckStatus() override { return GetJobState() == kJobFailed ? GetFirstError() : 0; }
  GDocumentStart* MakeDocumentStart(const RWWString& document, const RWWString& output) override {
    GDocumentStart* start = GPdlDevice::MakeDocumentStart(document, output);
    start->SetChannel(channel);
    return start;
  }
  // Job attribute of item 364, replacing one of the same key.
  void SetJobValue(int32_t key, int16_t value) {
    MPersistentObject* job = GetJobSettings()->FindByKey(keys::settings::kJobAttributes);
    MPersistentObject* old = job->RemoveDescendantByKey(key);
    if (old && old->GetReferenceCount() < 0) delete old;
    job->AddChild(new GValueAttribute(value, key));
  }
  // Setting of the document item 362, replacing one of the same key.
  void SetDocumentSetting(MPersistentObject* setting) {
    MPersistentObject* document = GetJobSettings()->FindByKey(keys::settings::kDocument);
    MPersistentObject* old = document->RemoveDescendantByKey(setting->GetKey());
    if (old && old->GetReferenceCount() < 0) delete old;
    document->AddChild(setting);
  }
  // What the DDI layer does at the start of a document.
  void StartDocument() {
    SetDocumentNames(RWWString(u"Doc"), RWWString(u"LPT1:"));
    SetJobState(kJobInDocument);
    SetDocumentPending(1);
    SetPageReady(1);
    SetInPage(0);
  }

  GOutputChannel* channel = nullptr;

 private:
  static GAttributeComposite* NewJobSettings() {
    GAttributeComposite* settings = new GAttributeComposite(keys::settings::kJob);
    settings->AddChild(new GAttributeComposite(keys::settings::kDocument));
    settings->AddChild(new GAttributeComposite(keys::settings::kPage));
    settings->AddChild(new GAttributeComposite(keys::settings::kJobAttributes));
    return settings;
  }
};
