// The printer peripheral.
#include "engine/core/printer.h"

#include "engine/core/document_channel.h"
#include "engine/core/document_command.h"
#include "engine/core/error_command.h"
#include "engine/core/page_command.h"
#include "engine/core/pjl.h"
#include "engine/core/state_merge.h"
#include "engine/core/string_attribute.h"
#include "engine/services/output_channel.h"

TRV_DEFINE_CLASS(GPrinter, GPeripheralComposite);

namespace {

// A non-zero status puts an error command holding the failed command in the handle, unless it
// holds one already: the first failure is the job's (closing the channel after a failed write
// must not report the close instead).
void wrapStatus(GCountedHandle& handle, GStatus status) {
  if (status == kStatusOk || IsA<GErrorCommand>(handle.Get())) return;
  handle = GCountedHandle(new GErrorCommand(status, handle.Get(), 0));
}

// The handle's command becomes what the stage answers for it.
void processOn(GPeripheral* stage, GCountedHandle& handle) {
  if (!stage) return;
  GCommand* command = DynCast<GCommand>(handle.Get());
  if (!command) return;
  handle = GCountedHandle(stage->ProcessCommand(command));
}

// Sends the stage's changed attributes; a handler's failure is wrapped as any other.
void sendChanged(GPeripheral* stage, int32_t key, GCountedHandle& handle) {
  if (!stage) return;
  const GStatus status = stage->SendChangedAttributes(key);
  if (IsFailure(status)) wrapStatus(handle, status);
}

void destroyIfUnheld(MPersistentObject* object) {
  if (object && object->GetReferenceCount() < 0) delete object;
}

}  // namespace

GPrinter::GPrinter() : GPrinter(0) {}

GPrinter::GPrinter(int32_t key) : GPeripheralComposite(key) { ConfigurationChanged(this); }

GPrinter::GPrinter(const RWCString& name, GState* defaultState, GConfiguration* configuration, int32_t key)
    : GPeripheralComposite(name, defaultState, configuration, key, 0, 6, 2) {
  ConfigurationChanged(this);
}

GPrinter::GPrinter(const GPrinter& other)
    : GPeripheralComposite(other), mode_(other.mode_), pjl_(other.pjl_), generator_(other.generator_) {}

GPrinter::~GPrinter() = default;

void GPrinter::FindSubPeripherals() {
  pjl_ = nullptr;
  generator_ = nullptr;
  for (uint32_t i = 0; i < Children().GetCount(); ++i) {
    GPeripheral* child = ChildAt(i);
    if (!child) continue;
    if (!pjl_ && child->GetKey() == keys::peripherals::kPjlWriter) pjl_ = child;
    if (!generator_ && child->GetKey() == keys::peripherals::kGenerator) generator_ = child;
  }
}

RWspace GPrinter::binaryStoreSize() const { return GPeripheralComposite::binaryStoreSize() + 8; }

void GPrinter::saveGuts(RWvostream& stream) const {
  GPeripheralComposite::saveGuts(stream);
  stream << int32_t(1) << mode_;
}

void GPrinter::saveGuts(RWFile& file) const {
  GPeripheralComposite::saveGuts(file);
  file << int32_t(1) << mode_;
}

template <class Stream>
void GPrinter::RestoreFields(Stream& stream) {
  if (!ReadVersion(stream, 1)) return;
  stream >> mode_;
  FindSubPeripherals();
  // Stored stages carry states of their own; sharing them again is what lets the PJL writer
  // and the generator read the settings the printer applies.
  if (!rwFailed(stream)) ConfigurationChanged(this);
}

void GPrinter::restoreGuts(RWvistream& stream) {
  GPeripheralComposite::restoreGuts(stream);
  RestoreFields(stream);
}

void GPrinter::restoreGuts(RWFile& file) {
  GPeripheralComposite::restoreGuts(file);
  RestoreFields(file);
}

bool GPrinter::IsEqualTo(const MPersistentObject* other) const {
  if (other == this) return true;
  if (!other || other->isA() != isA() || !GPeripheral::IsEqualTo(other)) return false;
  return static_cast<const GPrinter*>(other)->mode_ == mode_;
}

void GPrinter::AddChild(MPersistentObject* object) {
  GPeripheral* child = DynCast<GPeripheral>(object);
  if (!child) {
    destroyIfUnheld(object);
    return;
  }
  if (child->IsKindOf(GPdlGeneratorId) && child->GetCurrentState()) {
    // Through the shared state the name reaches the PJL writer's language switch.
    child->GetCurrentState()->AddChild(new GStringAttribute(child->GetName(), keys::printer::kLanguageName));
  }
  GPeripheralComposite::AddChild(child);
}

void GPrinter::ChildLeft(MPersistentObject* child) {
  GPeripheral* stage = DynCast<GPeripheral>(child);
  if (!stage || !stage->IsKindOf(GPdlGeneratorId)) return;
  MPersistentObject* name = stage->RemoveDescendantByKey(keys::printer::kLanguageName);
  delete name;
}

MPersistentObject* GPrinter::RemoveDescendant(MPersistentObject* object) {
  if (!IsA<GPeripheral>(object)) return nullptr;
  GCountedHandle keep(object);
  MPersistentObject* removed = GPeripheralComposite::RemoveDescendant(object);
  if (removed) {
    ChildLeft(object);
    FindSubPeripherals();
  }
  return removed;
}

MPersistentObject* GPrinter::RemoveDescendantByKey(int32_t key) {
  GCountedHandle keep(Children().FindByKey(key));
  MPersistentObject* removed = GPeripheralComposite::RemoveDescendantByKey(key);
  if (removed) {
    ChildLeft(keep.Get());
    FindSubPeripherals();
  }
  return removed;
}

MPersistentObject* GPrinter::RemoveDescendantByClassId(RWClassID id) {
  GCountedHandle keep(Children().FindByClassId(id));
  MPersistentObject* removed = GPeripheralComposite::RemoveDescendantByClassId(id);
  if (removed) {
    ChildLeft(keep.Get());
    FindSubPeripherals();
  }
  return removed;
}

GStatus GPrinter::SendChangedAttributes(int32_t) { return kStatusOk; }

void GPrinter::ConfigurationChanged(GPeripheral* peripheral) {
  FindSubPeripherals();
  ShareMergedStates(*this);
  GPeripheralComposite::ConfigurationChanged(peripheral);
}

void GPrinter::Reset() {
  GPeripheralComposite::Reset();
  // The stages were reset one by one, each rebuilding the shared state from its neighbours,
  // which still held what the ended document applied (its last clip, brush, pen, colour
  // mapping): the next document would start its first page from that state instead of the
  // printer's, and print unlike the first one.  The state is built again from the defaults.
  for (uint32_t i = 0; i < Children().GetCount(); ++i) {
    GPeripheral* child = ChildAt(i);
    GState* defaults = child ? child->GetDefaultState() : nullptr;
    GState* current = child ? child->GetCurrentState() : nullptr;
    if (!defaults || !current) continue;
    const MPersistentObject* name = current->FindByKey(keys::printer::kLanguageName);
    MPersistentObject* nameCopy = name && child->GetKey() == keys::peripherals::kGenerator ? name->DeepCopy() : nullptr;
    GState* fresh = static_cast<GState*>(defaults->DeepCopy());
    if (nameCopy) fresh->AddChild(nameCopy);
    child->SetCurrentState(fresh);
  }
  if (GState* own = GetOwnDefaultState()) GPeripheralComposite::SetCurrentState(static_cast<GState*>(own->DeepCopy()));
  ShareMergedStates(*this);
}

GCommand* GPrinter::ProcessCommand(GCommand* command) { return GPeripheral::ProcessCommand(command); }

GCountedHandle GPrinter::ExecuteCommand(GCountedHandle& handle) {
  GCommand* command = DynCast<GCommand>(handle.Get());
  if (!command) return handle;
  MPersistentObject* attributes = command->GetAttributesPointer();
  int32_t key = attributes ? attributes->GetKey() : 0;
  switch (command->isA()) {
    case GDocumentStartId:
      if (pjl_) pjl_->CreateAddOnProxies();
      if (generator_) generator_->CreateAddOnProxies();
      wrapStatus(handle, StartDocument(static_cast<GDocumentStart*>(command)));
      sendChanged(pjl_, key, handle);
      processOn(pjl_, handle);
      sendChanged(generator_, key, handle);
      processOn(generator_, handle);
      break;
    case GDocumentEndId:
      // Both stages end their document whether or not the command carries settings.
      if (attributes) sendChanged(generator_, key, handle);
      processOn(generator_, handle);
      if (attributes) sendChanged(pjl_, key, handle);
      processOn(pjl_, handle);
      wrapStatus(handle, EndDocument(static_cast<GDocumentEnd*>(command)));
      if (generator_) generator_->RemoveAddOnProxies();
      if (pjl_) pjl_->RemoveAddOnProxies();
      break;
    case GJobAbortId:
      processOn(generator_, handle);
      processOn(pjl_, handle);
      wrapStatus(handle, AbortJob(static_cast<GJobAbort*>(command)));
      if (generator_) generator_->RemoveAddOnProxies();
      if (pjl_) pjl_->RemoveAddOnProxies();
      break;
    case GPageEndId:
      if (attributes) sendChanged(generator_, key, handle);
      processOn(generator_, handle);
      if (attributes) sendChanged(pjl_, key, handle);
      processOn(pjl_, handle);
      wrapStatus(handle, EndPage(static_cast<GPageEnd*>(command)));
      break;
    default:
      if (!generator_) break;
      const GStatus sent = attributes ? generator_->SendChangedAttributes(key) : kStatusOk;
      // A command whose settings did not reach the printer is not drawn without them.
      wrapStatus(handle, IsFailure(sent) ? sent : command->Execute(generator_));
      break;
  }
  return handle;
}

GStatus GPrinter::StartDocument(GDocumentStart* command) {
  // A channel this printer owned for an earlier document goes now.
  if (OwnsOutputChannel()) DropOutputChannel();
  // A printer whose data names no generator cannot print the document.
  if (!generator_) return kStatusNoGenerator;
  GOutputChannel* channel = command->GetChannel();
  if (channel) {
    SetOutputChannel(channel, 0);
    EnterDocument();
    return kStatusOk;
  }
  channel = CreateDocumentChannel(command);
  if (!channel) return kStatusNoChannel;
  SetOutputChannel(channel, 1);
  if (!channel->IsOpen()) {
    DropOutputChannel();
    return kStatusNoChannel;
  }
  AttachOwnedChannel(command);
  GStatus status = channel->Open(command->GetDocumentName());
  if (status != kStatusOk) return status;
  EnterDocument();
  return kStatusOk;
}

GStatus GPrinter::EndDocument(GDocumentEnd*) {
  GStatus status = kStatusOk;
  if (OwnsOutputChannel() && GetOutputChannel()) status = GetOutputChannel()->Close();
  if (OwnsOutputChannel()) DropOutputChannel();
  EnterIdle();
  return status;
}

GStatus GPrinter::AbortJob(GJobAbort*) {
  EnterIdle();
  if (!OwnsOutputChannel() || !GetOutputChannel()) return kStatusOk;
  GStatus status = GetOutputChannel()->Abort();
  DropOutputChannel();
  return status;
}

GStatus GPrinter::EndManualDuplexFirstHalf(GManualDuplexFirstHalf*) { return kStatusOk; }

GStatus GPrinter::EndPage(GPageEnd*) {
  GOutputChannel* channel = GetOutputChannel();
  return channel ? channel->Poll() : kStatusOk;
}

GStatus GPrinter::Install(int32_t key, GPeripheral* stage) {
  if (!stage) return kStatusOk;
  if (GState* current = GetCurrentState()) delete current->RemoveDescendantByKey(key);
  delete RemoveDescendantByKey(key);
  ForgetSubStates();
  AddChild(static_cast<MPersistentObject*>(stage->copy()));
  ConfigurationChanged(this);
  return kStatusOk;
}

// The generator classes are not visible in this unit; each derives from the peripheral through
// one chain of single inheritance, so its peripheral part sits at the object's address.
GStatus GPrinter::SetTamsel(GTamsel* generator) {
  return Install(keys::peripherals::kGenerator, reinterpret_cast<GPeripheral*>(generator));
}
GStatus GPrinter::SetPcl5e(GPcl5e* generator) {
  return Install(keys::peripherals::kGenerator, reinterpret_cast<GPeripheral*>(generator));
}
GStatus GPrinter::SetPostScript(GPostScript* generator) {
  return Install(keys::peripherals::kGenerator, reinterpret_cast<GPeripheral*>(generator));
}
GStatus GPrinter::SetPJL(GPJL* writer) { return Install(keys::peripherals::kPjlWriter, writer); }
