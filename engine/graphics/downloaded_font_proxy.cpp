// The counted hold on a downloaded-font record.
#include "engine/graphics/downloaded_font_proxy.h"

// Adds a hold to the record when constructed and drops it when destroyed, deleting the record once
// no holds remain.
GDownloadedFontProxy::GDownloadedFontProxy(GDownloadedFont& record) : record_(&record) { record_->AddReference(); }

GDownloadedFontProxy::~GDownloadedFontProxy() {
  if (record_->DropReference() <= 0) delete record_;
  record_ = nullptr;
}

GDownloadedFontProxy* GDownloadedFontProxy::Clone() const { return nullptr; }
