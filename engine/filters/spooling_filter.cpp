// The spooling base of the page-holding filters: the private spool folder, the page files and
// font files of each page, the document composite handed over at the end, and the taking apart
// of composites that carry another filter's pages.
#include "engine/filters/spooling_filter.h"

#include "engine/core/command_composite.h"
#include "engine/core/document_command.h"
#include "engine/core/error_command.h"
#include "engine/core/page_command.h"
#include "engine/core/spooling_lock.h"
#include "engine/core/string_attribute.h"
#include "engine/devices/pdl_device.h"
#include "engine/fonts/ftdtabse.h"
#include "engine/graphics/bundle.h"
#include "engine/graphics/command_composite_on_disk.h"
#include "engine/graphics/graphic.h"
#include "engine/graphics/mark_command.h"
#include "engine/graphics/text_graphic.h"
#include "engine/services/osfactry.h"
#include "engine/services/string_convert.h"
#include "os/kit/held_folders.h"
#include "os/kit/rwfile.h"

#include <cstdio>
#include <memory>

namespace {

// The spool folder's name: this prefix and six random characters.
constexpr const char* kFolderPrefix = heldfolders::kHeldPagesPrefix;
// The page flag of a filter that holds the whole document.
constexpr uint32_t kHoldsDocumentFlag = 4;

// Holds the spooling lock for one call.  Without a lock (no factory, no memory) the files are
// spooled all the same: they lie in the filter's own folder, which no other job names.
class SpoolingLockHold {
 public:
  SpoolingLockHold() : held_(AcquireSpoolingLock() == 0) {}
  ~SpoolingLockHold() {
    if (held_) ReleaseSpoolingLock();
  }
  SpoolingLockHold(const SpoolingLockHold&) = delete;
  SpoolingLockHold& operator=(const SpoolingLockHold&) = delete;

 private:
  bool held_;
};

std::string Hexadecimal(uint32_t value) {
  char text[9];
  std::snprintf(text, sizeof text, "%x", value);
  return text;
}

char PathSeparator() {
  GOSFactory* factory = GOSFactory::Instance();
  return factory ? static_cast<char>(factory->GetPathSeparator()) : '/';
}

bool HoldsPageEnd(GCommand& page) {
  if (auto* file = DynCast<GCommandCompositeOnDisk>(&page)) return !file->HandleIfClassId(GPageEndId).IsNull();
  return page.FindByClassId(GPageEndId) != nullptr;
}

}  // namespace

GSpoolingFilter::GSpoolingFilter(const RWCString& name, int32_t key, const char* pageExtension,
                                 const char* fontExtension)
    : GPeripheral(name, nullptr, nullptr, key), pageExtension_(pageExtension), fontExtension_(fontExtension) {}

GSpoolingFilter::GSpoolingFilter(const GSpoolingFilter& other)
    : GPeripheral(other), pageExtension_(other.pageExtension_), fontExtension_(other.fontExtension_) {}

GSpoolingFilter::~GSpoolingFilter() {
  CleanUp();
  RemoveFolder();
  // A folder that is not empty yet (font files the device's database still names) is no longer
  // held: the next job that spools removes it.
  RWFile::ReleaseFolder(folderLock_);
}

std::string GSpoolingFilter::SpoolName(uint32_t jobId, uint32_t number) { return Hexadecimal(jobId ^ number); }

GCommand* GSpoolingFilter::GetDocumentComposite() const { return static_cast<GCommand*>(documentComposite_.Get()); }

GCommandCompositeOnDisk* GSpoolingFilter::GetCurrentPageFile() const {
  return static_cast<GCommandCompositeOnDisk*>(currentPage_.Get());
}

uint32_t GSpoolingFilter::GetPageFlags() { return IsCollecting() ? kHoldsDocumentFlag : 0; }

void GSpoolingFilter::Reset() {
  CleanUp();
  // The previous job's pages have been played and its font files deleted with the device's
  // font database: an empty folder goes now, and the next spooled document makes a new one.
  RemoveFolder();
  GPeripheral::Reset();
}

GCommand* GSpoolingFilter::ProcessCommand(GCommand* command) {
  if (!command || !IsActive()) return command;
  const RWClassID id = command->isA();
  if (id == GNoCommandId || id == GErrorCommandId) return command;
  GCountedHandle handle(command);
  command->SetModified(0);
  GCountedHandle result = command->IsComposite() ? ProcessComposite(handle) : ExecuteCommand(handle);
  // One holder only is let go of without destroying: an upstream filter's document composite
  // arrives held by nobody, and a second holder released on return would destroy the answer
  // when it is that same composite (a filter that does not collect this document).
  handle = result;
  result.Reset();
  return static_cast<GCommand*>(ReleaseWithoutDelete(handle));
}

GCountedHandle GSpoolingFilter::ExecuteCommand(GCountedHandle& handle) {
  GCommand* command = DynCast<GCommand>(handle.Get());
  if (!command) return handle;
  if (IsSpooled(*command)) {
    GCommandCompositeOnDisk* page = GetCurrentPageFile();
    if (page && page->GetError() == 0) {
      page->AppendHandle(handle);
      if (page->GetError() != 0) {
        CleanUp();
        return GCountedHandle(new GErrorCommand(kStatusDiskFull, command, 0));
      }
    }
  } else {
    const GStatus status = command->Execute(this);
    if (status != kStatusOk) return GCountedHandle(new GErrorCommand(status, command, 0));
  }
  if (!IsActive()) return handle;
  const RWClassID id = command->isA();
  if (id == GDocumentEndId || id == GManualDuplexFirstHalfId) return HandOver(handle);
  return GCountedHandle(new GNoCommand(0));
}

// A face download goes with the page too: it is the printer's copy of a font that the page asked
// for, and a command other than these is let go of while the document is held.
bool GSpoolingFilter::IsSpooled(const GCommand& command) const {
  return IsA<GGraphic>(&command) || command.isA() == GNullCommandId || command.isA() == GDownloadFaceId;
}

GCountedHandle GSpoolingFilter::HandOver(GCountedHandle& handle) {
  if (documentComposite_.IsNull()) return handle;
  GCountedHandle composite = documentComposite_;
  documentComposite_.Reset();
  return composite;
}

GCountedHandle GSpoolingFilter::ProcessComposite(GCountedHandle& handle) {
  if (collecting_ || !IsA<GCommandComposite>(handle.Get())) return GPeripheral::ProcessComposite(handle);
  return TakeApart(handle);
}

GCountedHandle GSpoolingFilter::TakeApart(GCountedHandle& handle) {
  GCommand* composite = static_cast<GCommand*>(handle.Get());
  GCountedHandle result = handle;
  GCountedHandle pending;
  std::unique_ptr<MPersistentIterator> members(composite->CreateIterator());
  while (IsActive() && members->Next()) {
    GCountedHandle member(members->Current());
    GCommand* command = DynCast<GCommand>(member.Get());
    if (!command) continue;
    const RWClassID id = command->isA();
    if (id == GDocumentStartId || id == GDocumentEndId || id == GJobAbortId || id == GManualDuplexFirstHalfId) {
      GCountedHandle answer = ExecuteCommand(member);
      if (IsA<GErrorCommand>(answer.Get())) return answer;
      if (id != GDocumentStartId) result = answer;
      continue;
    }
    if (!command->IsComposite()) continue;
    if (!collecting_ && IsA<GCommandComposite>(command) && UnfoldsCompositeBeforeCollecting()) {
      return GPeripheral::ProcessComposite(handle);
    }
    GCountedHandle start = FindPageStart(*command);
    if (GPageStart* pageStart = DynCast<GPageStart>(start.Get())) {
      if (WorkOnIncomingPage(*command, *pageStart)) PutPageStartBack(*command, start);
      if (HoldsPageEnd(*command)) {
        ListIncomingPage(member);
      } else {
        pending = GCountedHandle(new GCommandComposite);
        pending->AddChild(command);
      }
    } else if (!pending.IsNull()) {
      pending->AddChild(command);
      if (HoldsPageEnd(*command)) {
        ListIncomingPage(pending);
        pending.Reset();
      }
    } else if (IsA<GCommandComposite>(command) && StopsAtStrayComposite()) {
      Deactivate();
    }
    // A page file looked at is closed again; its listing reopens it when it is played.
    auto* file = DynCast<GCommandCompositeOnDisk>(command);
    if (file && file->GetError() == 0) file->Close();
  }
  return result;
}

bool GSpoolingFilter::WorkOnIncomingPage(GCommand&, GPageStart&) { return false; }

void GSpoolingFilter::ListIncomingPage(const GCountedHandle& page) {
  ++pageCounter_;
  ListPage(page);
}

void GSpoolingFilter::ListSpooledPage(const GCountedHandle& page) { ListPage(page); }

GCountedHandle GSpoolingFilter::FindPageStart(GCommand& page) {
  if (auto* file = DynCast<GCommandCompositeOnDisk>(&page)) return file->HandleIfClassId(GPageStartId);
  return GCountedHandle(page.FindByClassId(GPageStartId));
}

void GSpoolingFilter::PutPageStartBack(GCommand& page, const GCountedHandle& start) {
  if (auto* file = DynCast<GCommandCompositeOnDisk>(&page)) (void)file->ReplaceHandleByClassId(GPageStartId, start);
}

GCountedHandle GSpoolingFilter::MakeBlankPage(const MPersistentObject* settings) {
  GState* copy = settings ? DynCast<GState>(settings->DeepCopy()) : nullptr;
  GCommandComposite* blank = new GCommandComposite;
  GCountedHandle page(blank);
  blank->AddChild(new GPageStart(copy, 0));
  blank->AddChild(new GPageEnd(0));
  return page;
}

void GSpoolingFilter::AddToDocument(MPersistentObject* command) {
  if (documentComposite_.IsNull()) documentComposite_ = GCountedHandle(new GCommandComposite);
  documentComposite_->AddChild(command);
}

void GSpoolingFilter::RenewDocumentComposite() { documentComposite_ = GCountedHandle(new GCommandComposite); }

void GSpoolingFilter::OpenSpool(GDocumentStart& start) {
  device_ = start.GetDevice();
  // A folder that went meanwhile (a cleaner of the temporary directory) is made anew; one that
  // cannot be made fails the first page start.
  (void)MakeFolder();
  pageList_.clear();
  currentPage_.Reset();
  pageCounter_ = 0;
  start.Prepare();
  RenewDocumentComposite();
  AddToDocument(&start);
}

bool GSpoolingFilter::MakeFolder() {
  if (!folder_.empty() && RWFile::IsPrivateFolder(folder_.c_str())) return true;
  folder_.clear();
  GOSFactory* factory = GOSFactory::Instance();
  if (!factory) return false;
  RWCString directory;
  if (!PathToHostName(factory->GetTempDirectory(device_), directory) || directory.length() == 0) return false;
  RWFile::ReleaseFolder(folderLock_);
  folderLock_ = -1;
  // A job killed while it held pages left its folder: nobody holds it any more, and it goes now.
  RWFile::RemoveAbandonedFolders(directory.data(), kFolderPrefix);
  folder_ = RWFile::MakeHeldFolder(directory.data(), kFolderPrefix, &folderLock_);
  return !folder_.empty();
}

void GSpoolingFilter::RemoveFolder() {
  if (!folder_.empty() && RWFile::RemoveEmptyFolder(folder_.c_str())) {
    folder_.clear();
    RWFile::ReleaseFolder(folderLock_);
    folderLock_ = -1;
  }
}

int32_t GSpoolingFilter::PageFileError() const {
  const GCommandCompositeOnDisk* page = GetCurrentPageFile();
  return page ? page->GetError() : 1;
}

GStatus GSpoolingFilter::SpoolPageStart(GPageStart& command, uint32_t number) {
  SpoolingLockHold hold;
  const std::string name = SpoolName(device_ ? device_->GetJobId() : 0, number);
  const char separator = PathSeparator();
  pageFilePath_ = folder_ + separator + name + pageExtension_;
  fontFilePath_ = folder_ + separator + name + fontExtension_;
  currentPage_.Reset();
  // A stale file of the name (the same job's earlier document) goes first; a missing one is
  // no failure.
  (void)std::remove(pageFilePath_.c_str());
  // Made exclusively and never through a link before the store opens it.
  const bool made = !folder_.empty() && RWFile::CreateExclusive(pageFilePath_.c_str()) != nullptr;
  if (made) currentPage_ = GCountedHandle(new GCommandCompositeOnDisk(pageFilePath_, 1, 0));
  (void)std::remove(fontFilePath_.c_str());
  GCommandCompositeOnDisk* page = GetCurrentPageFile();
  if (page && page->GetError() == 0) {
    // 408 names the device through the id the driver server keeps it under, which is what
    // the replay looks up.
    GGraphicBundle* bundle = new GGraphicBundle;
    bundle->AddChild(new GStringAttribute(fontFilePath_.c_str(), keys::pagestore::kFontFile));
    bundle->AddChild(
        new GStringAttribute(Hexadecimal(device_ ? device_->GetServerId() : 0).c_str(), keys::pagestore::kDeviceId));
    page->GCommand::SetAttributes(bundle);
  }
  if (FilesHoldBoundaries() && PageFileError() == 0) page->AppendHandle(GCountedHandle(&command));
  if (PageFileError() == 0) page->AppendHandle(GCountedHandle(new GNullCommand(0)));
  if (PageFileError() == 0) return kStatusOk;
  CleanUp();
  return kStatusDiskFull;
}

GStatus GSpoolingFilter::SpoolPageEnd(GPageEnd& command) {
  SpoolingLockHold hold;
  GCountedHandle page = currentPage_;
  GCommandCompositeOnDisk* file = GetCurrentPageFile();
  if (!file) return kStatusOk;
  if (FilesHoldBoundaries() && file->GetError() == 0) file->AppendHandle(GCountedHandle(&command));
  if (file->GetError() == 0) file->Close();
  ListSpooledPage(page);
  if (file->GetError() != 0) {
    CleanUp();
    return kStatusDiskFull;
  }
  currentPage_.Reset();
  GFontDatabase* database = device_ ? device_->GetFontDatabase() : nullptr;
  RWWString fontFile;
  if (!database) return kStatusOk;
  if (HostNameToPath(RWCString(fontFilePath_), fontFile) && database->SaveToFile(fontFile)) return kStatusOk;
  CleanUp();
  return kStatusDiskFull;
}

void GSpoolingFilter::CleanUp() {
  pageList_.clear();
  documentComposite_.Reset();
  currentPage_.Reset();
  pageCounter_ = 0;
  collecting_ = 0;
  device_ = nullptr;
  ResetSpoolState();
  Deactivate();
}
