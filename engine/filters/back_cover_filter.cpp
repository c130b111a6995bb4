// The back-cover filter: the cover choice, the pages counted by sheet side, and the blank page
// and cover added before the document end.
#include "engine/filters/back_cover_filter.h"

#include "engine/core/attribute_composite.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/command.h"
#include "engine/core/command_composite.h"
#include "engine/core/document_command.h"
#include "engine/core/media.h"
#include "engine/core/page_command.h"
#include "engine/core/value_attribute.h"

#include <new>

TRV_DEFINE_CLASS(GBackCoverFilter, GPeripheral);

namespace {

const GValueAttribute* ValueAt(const MPersistentObject* settings, int32_t key) {
  return settings ? DynCast<GValueAttribute>(settings->FindByKey(key)) : nullptr;
}

// A deep copy of the page settings as a page state; null without memory or for settings that
// are no state.
GState* CopyOfSettings(const MPersistentObject* settings) {
  MPersistentObject* copy = settings ? settings->DeepCopy() : nullptr;
  GState* state = DynCast<GState>(copy);
  if (!state) DestroyIfUnreferenced(copy);
  return state;
}

}  // namespace

GBackCoverFilter::GBackCoverFilter() : GBackCoverFilter(RWCString("GBackCoverFilter"), nullptr, nullptr, 0) {}

GBackCoverFilter::GBackCoverFilter(const RWCString& name, GState* defaultState, GConfiguration* configuration,
                                   int32_t key)
    : GPeripheral(name, defaultState, configuration, key) {}

GBackCoverFilter::GBackCoverFilter(const GBackCoverFilter& other) : GPeripheral(other) {}

RWspace GBackCoverFilter::binaryStoreSize() const { return GPeripheral::binaryStoreSize() + 4; }

void GBackCoverFilter::saveGuts(RWvostream& stream) const {
  GPeripheral::saveGuts(stream);
  stream << int32_t(1);
}

void GBackCoverFilter::saveGuts(RWFile& file) const {
  GPeripheral::saveGuts(file);
  file << int32_t(1);
}

void GBackCoverFilter::restoreGuts(RWvistream& stream) {
  GPeripheral::restoreGuts(stream);
  static_cast<void>(ReadVersion(stream, 1));  // no fields follow
}

void GBackCoverFilter::restoreGuts(RWFile& file) {
  GPeripheral::restoreGuts(file);
  static_cast<void>(ReadVersion(file, 1));  // no fields follow
}

GCountedHandle GBackCoverFilter::ExecuteCommand(GCountedHandle& handle) {
  GCommand* command = DynCast<GCommand>(handle.Get());
  if (!command) return handle;
  switch (command->isA()) {
    case GDocumentStartId:
      return GPeripheral::ExecuteCommand(handle);
    case GPageStartId:
      StartPage(*command);
      return handle;
    case GDocumentEndId:
      return EndDocument(handle);
    case GJobAbortId:
      lastPageSettings_.Reset();
      return handle;
    default:
      return handle;
  }
}

GStatus GBackCoverFilter::StartDocument(GDocumentStart* command) {
  const MPersistentObject* settings = command ? command->GetAttributesPointer() : nullptr;
  const GValueAttribute* mode = ValueAt(settings, keys::document::kBackCover);
  coverMode_ = mode ? mode->GetValue() : kNoBackCover;
  if (coverMode_ == kBackCoverFromChosenTray) {
    const GValueAttribute* tray = ValueAt(settings, keys::document::kBackCoverTray);
    if (tray) coverTray_ = tray->GetValue();
    if (!tray) coverMode_ = kNoBackCover;
  }
  if (coverMode_ == kNoBackCover) {
    Deactivate();
    return 0;
  }
  const GValueAttribute* duplex = ValueAt(settings, keys::document::kDuplex);
  twoSided_ = duplex ? duplex->GetValue() : 0;
  pageCount_ = 0;
  paperId_ = 0;
  lastPageSettings_.Reset();
  Activate();
  return 0;
}

void GBackCoverFilter::StartPage(GCommand& command) {
  ++pageCount_;
  lastPageSettings_ = command.GetAttributes();
  const MPersistentObject* settings = lastPageSettings_.Get();
  if (coverMode_ == kBackCoverFromFirstTray && pageCount_ == 1) {
    if (const GValueAttribute* tray = ValueAt(settings, keys::job::kSource)) coverTray_ = tray->GetValue();
  }
  const GMedia* medium = settings ? DynCast<GMedia>(settings->FindByKey(keys::document::kMedium)) : nullptr;
  if (!medium) return;
  // A page on another paper starts a sheet of its own.  The stored paper follows each page's,
  // so that on one paper the count keeps the sheet side and an even count needs no blank page.
  if (medium->GetPaperId() != paperId_) pageCount_ |= 1;
  paperId_ = medium->GetPaperId();
}

GCountedHandle GBackCoverFilter::EndDocument(GCountedHandle& handle) {
  GCountedHandle last = lastPageSettings_;
  lastPageSettings_.Reset();
  if (!last.Get()) return handle;
  GState* cover = CopyOfSettings(last.Get());
  if (!cover) return handle;
  GCountedHandle coverHeld(cover);
  // The cover's tray goes into a copy: the last page's own page start still holds its settings.
  cover->AddChild(new GValueAttribute(coverTray_, keys::job::kSource));
  GCommandComposite* composite = new (std::nothrow) GCommandComposite;
  if (!composite) return handle;
  GCountedHandle answer(composite);
  if ((pageCount_ & 1) && twoSided_ != 0) {
    GState* blank = CopyOfSettings(last.Get());
    if (!blank) return handle;
    composite->AddChild(new GPageStart(blank, 0));
    composite->AddChild(new GPageEnd(0));
  }
  composite->AddChild(new GPageStart(cover, 0));
  composite->AddChild(new GPageEnd(0));
  composite->AddChild(handle.Get());
  return answer;
}
