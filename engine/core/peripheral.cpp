// The peripheral base: the command protocol, the settings a stage keeps, its phase, and the
// do-nothing device operations and attribute handlers that concrete stages override.
#include "engine/core/peripheral.h"

#include "engine/core/child_vector.h"

#include "engine/core/document_command.h"

#include "engine/core/attribute_composite.h"
#include "engine/core/class_ids.h"
#include "engine/core/command.h"
#include "engine/core/configuration.h"
#include "engine/core/error_command.h"

#include <algorithm>
#include <memory>

namespace {

// One set of hooks serves every stage. Both pointers start null, so AbortJob and DropOutputChannel
// test the one they need before calling it; the hooks must be installed before a stage drops a
// channel it owns, or the channel is forgotten without being destroyed.
GOwnedChannelOperations channelOperations;
GAddOnProxyCreator addOnProxyCreator = nullptr;

// Answers the held object and lets go of it: the object itself when nobody else holds it,
// otherwise a copy of it; either way the caller owns the answer.
template <class T>
T* TakeOver(GCountedPtr& holder, MPersistentObject* replacement) {
  // Takes a count of its own before the holder lets go; without it, Set could delete the object
  // that is about to be answered.
  GCountedHandle old(holder.Get());
  holder.Set(replacement);
  if (old.IsNull()) return nullptr;
  // The count is read while the local handle still holds the object, so 0 here means that nobody
  // besides that handle does. The handle then gives the object up without deleting it, and the
  // caller owns it.
  if (old->GetReferenceCount() == 0) return static_cast<T*>(ReleaseWithoutDelete(old));
  return static_cast<T*>(old->copy());
}

// Two empty holders match, and so do two holders of one object. An empty holder never matches a
// full one; otherwise the objects' own IsEqualTo decides.
bool SameObjects(const GCountedPtr& mine, const GCountedPtr& theirs) {
  if (mine.Get() == theirs.Get()) return true;
  return mine.Get() && theirs.Get() && mine->IsEqualTo(theirs.Get());
}

}  // namespace

void SetOwnedChannelOperations(const GOwnedChannelOperations& operations) { channelOperations = operations; }
void SetAddOnProxyCreator(GAddOnProxyCreator creator) { addOnProxyCreator = creator; }
GOwnedChannelOperations GetOwnedChannelOperations() { return channelOperations; }
GAddOnProxyCreator GetAddOnProxyCreator() { return addOnProxyCreator; }

TRV_DEFINE_ABSTRACT(GPeripheral, GAttribute);

GPeripheral::GPeripheral() : GPeripheral(0) {}

// Default and current state begin as two separate empty objects with the same key, so a change to
// the current one does not reach the defaults. Nothing is reset or announced here, unlike in the
// constructor that takes a name.
GPeripheral::GPeripheral(int32_t key)
    : GAttribute(key),
      currentState_(new GState(keys::peripheral::kDefaultState)),
      defaultState_(new GState(keys::peripheral::kDefaultState)),
      configuration_(new GConfiguration(keys::peripheral::kConfiguration)) {}

GPeripheral::GPeripheral(const RWCString& name, GState* defaultState, GConfiguration* configuration, int32_t key,
                         int32_t addOnListKey, int32_t addOnKind, int32_t addOnLoadMode)
    : GAttribute(key), name_(name), addOnListKey_(addOnListKey), addOnKind_(addOnKind), addOnLoadMode_(addOnLoadMode) {
  // These run as GPeripheral's own during construction; subclasses finish their part after.
  GPeripheral::SetConfiguration(configuration ? configuration : new GConfiguration(0));
  GPeripheral::SetDefaultState(defaultState ? defaultState : new GState(0));
  GPeripheral::SetCurrentState(new GState(0));
  // Replaces the current state set just above with a deep copy of the default state, so the
  // default must be in place by now. The parent list is still empty, so the configuration notices
  // sent during construction reach nobody.
  GPeripheral::Reset();
}

GPeripheral::GPeripheral(const GPeripheral& other) : GAttribute(other) { CopyFrom(other); }

GPeripheral& GPeripheral::operator=(const GPeripheral& other) {
  // A stage that compares equal is left untouched, and so keeps its channel and its own state
  // objects. The comparison includes the parents and the phase but not the channel.
  if (this == &other || !IsNotEqualTo(&other)) return *this;
  GAttribute::operator=(other);
  CopyFrom(other);
  return *this;
}

// A copy belongs to no composite until one adds it, so it starts without parents: a parent
// that never learnt of the copy could not take itself off the copy's list when it goes.
void GPeripheral::CopyFrom(const GPeripheral& other) {
  // Phase and parents are not copied: a newly constructed copy is idle and has no parents, while
  // the target of an assignment keeps the phase and parents it had.
  name_ = other.name_;
  addOnListKey_ = other.addOnListKey_;
  addOnKind_ = other.addOnKind_;
  addOnLoadMode_ = other.addOnLoadMode_;
  active_ = other.active_;
  currentState_ = other.currentState_;
  defaultState_ = other.defaultState_;
  configuration_ = other.configuration_;
  // Matters for assignment, where the target may own a channel of its own; the source's channel is
  // never taken over, so no two stages end up owning one.
  DropOutputChannel();
  // The cached sub-states belong to the current state that was just replaced.
  ForgetSubStates();
}

// An owned channel goes with its stage, and the document command that carries it is detached
// first.
GPeripheral::~GPeripheral() { DropOutputChannel(); }

// The parent list is written empty: a stage learns its parents again from the composites that
// hold it as they are restored.  A stored parent would be a reference to a composite whose own
// restore has not finished, which the stream refuses, and counting a parent's size would
// recurse through its children back to this stage.
template <class Stream>
void GPeripheral::SaveFields(Stream& stream) const {
  // Format version, checked by RestoreFields before it reads anything else. The order of the
  // writes below must match the reads there, and their size must match binaryStoreSize.
  stream << int32_t(1);
  defaultState_.saveGuts(stream);
  currentState_.saveGuts(stream);
  configuration_.saveGuts(stream);
  stream << RW_OBJECT_MARK << uint32_t(0);
  stream << name_;
  stream << addOnListKey_ << addOnKind_ << addOnLoadMode_;
}

template <class Stream>
void GPeripheral::RestoreFields(Stream& stream) {
  if (!ReadVersion(stream, 1)) return;
  defaultState_.restoreGuts(stream);
  currentState_.restoreGuts(stream);
  configuration_.restoreGuts(stream);
  // Whatever the stream held in their place, the three holders keep objects of their kind.
  if (!IsA<GState>(defaultState_.Get())) defaultState_.Set(new GState(keys::peripheral::kDefaultState));
  // GetCurrentState, GetDefaultState and GetConfiguration cast with static_cast and no check, so
  // an object of another class must not stay in these holders.
  if (!IsA<GState>(currentState_.Get())) currentState_.Set(new GState(keys::peripheral::kDefaultState));
  if (!IsA<GConfiguration>(configuration_.Get()))
    configuration_.Set(new GConfiguration(keys::peripheral::kConfiguration));
  // The mark tells which form follows: a reference mark is followed by a 4-byte index, which is
  // read and ignored, and an object mark by a 4-byte count, which must be 0. Any other mark fails
  // the stream.
  char mark = 0;
  stream >> mark;
  if (mark == RW_REFERENCE_MARK) {
    int32_t index = 0;
    stream >> index;  // a list written before: this stage's parents relink it
  } else if (mark == RW_OBJECT_MARK) {
    uint32_t count = 0;
    stream >> count;
    // Lists are written empty (see above); stored parents are refused, not half-restored.
    if (count != 0) rwMarkFailed(stream);
  } else {
    rwMarkFailed(stream);
  }
  // On a failed stream the name, phase and add-on fields keep their former values, though the
  // three state holders have already been read.
  if (rwFailed(stream)) return;
  stream >> name_;
  // The current state was replaced above, so sub-states cached from the former one no longer
  // apply.
  ForgetSubStates();
  // The phase is not stored; a restored stage begins outside any document.
  phase_ = kPhaseIdle;
  stream >> addOnListKey_ >> addOnKind_ >> addOnLoadMode_;
}

RWspace GPeripheral::binaryStoreSize() const {
  // One byte for the object mark and four for the zero count, as SaveFields writes them.
  constexpr RWspace kEmptyParentList = 1 + 4;
  // Four bytes for the version and 3 * 4 = 12 for the three add-on integers. With the 5 bytes of
  // the empty parent list, the fixed part comes to 21 bytes.
  constexpr RWspace kVersionAndAddOnInts = 4 + 12;
  return GAttribute::binaryStoreSize() + defaultState_.binaryStoreSize() + currentState_.binaryStoreSize() +
         configuration_.binaryStoreSize() + kEmptyParentList + name_.binaryStoreSize() + kVersionAndAddOnInts;
}

void GPeripheral::saveGuts(RWvostream& stream) const {
  GAttribute::saveGuts(stream);
  SaveFields(stream);
}

void GPeripheral::saveGuts(RWFile& file) const {
  GAttribute::saveGuts(file);
  SaveFields(file);
}

void GPeripheral::restoreGuts(RWvistream& stream) {
  GAttribute::restoreGuts(stream);
  RestoreFields(stream);
}

void GPeripheral::restoreGuts(RWFile& file) {
  GAttribute::restoreGuts(file);
  RestoreFields(file);
}

bool GPeripheral::IsEqualTo(const MPersistentObject* other) const {
  if (other == this) return true;
  // Stages of different classes are never equal, even when one class derives from the other.
  if (!other || other->isA() != isA() || !GAttribute::IsEqualTo(other)) return false;
  const GPeripheral* peripheral = DynCast<GPeripheral>(other);
  if (!peripheral) return false;
  // Plain fields are compared first and the three objects last, since those may need a full
  // comparison. The channel and the cached sub-states do not count. Parents do, in order, so a
  // fresh copy of a stage that has parents is unequal to it.
  return name_ == peripheral->name_ && phase_ == peripheral->phase_ && addOnListKey_ == peripheral->addOnListKey_ &&
         addOnKind_ == peripheral->addOnKind_ && addOnLoadMode_ == peripheral->addOnLoadMode_ &&
         active_ == peripheral->active_ && parents_ == peripheral->parents_ &&
         SameObjects(defaultState_, peripheral->defaultState_) &&
         SameObjects(currentState_, peripheral->currentState_) &&
         SameObjects(configuration_, peripheral->configuration_);
}

MPersistentObject* GPeripheral::DeepCopy() const {
  // The plain copy still shares the three state objects with this stage; the lines below give the
  // result its own, so that changing one stage's settings leaves the other's alone.
  GPeripheral* result = static_cast<GPeripheral*>(copy());
  if (!result) return nullptr;
  if (!currentState_.IsNull()) result->currentState_.Set(currentState_.DeepCopy());
  if (!defaultState_.IsNull()) result->defaultState_.Set(defaultState_.DeepCopy());
  if (!configuration_.IsNull()) result->configuration_.Set(configuration_.DeepCopy());
  result->ForgetSubStates();
  return result;
}

// Sends the attributes whether or not they are marked changed, unlike SendChangedAttributes, and
// to the given handler instead of this stage.
GStatus GPeripheral::SendToHandler(GPeripheral* handler) {
  GStatus status = kStatusOk;
  GState* state = GetCurrentState();
  uint32_t count = state ? state->Children().Count() : 0;
  // Two bounds are tested: the count at the start keeps attributes added during the walk from
  // being sent, and the present count keeps the index valid if a handler shortens the list.
  for (uint32_t i = 0; i < count && i < state->Children().Count(); ++i) {
    GAttribute* attribute = state->AttributeAt(i);
    if (!attribute) continue;
    status = LastFailure(status, attribute->SendToHandler(handler));
  }
  SetChanged(0);
  return status;
}

GCommand* GPeripheral::ProcessCommand(GCommand* command) {
  // An inactive stage hands commands on untouched: no settings are taken from them and nothing is
  // executed.
  if (!command || !active_) return command;
  // Keeps the command alive while handlers and Execute run. The last line gives this count up
  // without deleting, which is why the answer carries no reference of this stage.
  GCountedHandle handle(command);
  // Cleared before the work starts, so that a mark found afterwards means this stage changed the
  // command. ProcessComposite relies on that for its members.
  command->SetModified(0);
  if (command->IsComposite()) {
    GCountedHandle result = ProcessComposite(handle);
    handle = result;
  } else if (command->isA() != GNoCommandId && command->isA() != GErrorCommandId) {
    // Reached by simple commands only; a GNoCommand or GErrorCommand falls through and is answered
    // as it came. The settings go into the state first and the changed ones to the handlers next,
    // so that Execute runs with them in force.
    GAttributeComposite* attributes = DynCast<GAttributeComposite>(command->GetAttributesPointer());
    GStatus sent = kStatusOk;
    if (attributes) {
      ApplyAttributes(attributes);
      sent = SendChangedAttributes(attributes->GetKey());
    }
    // A handler that failed (its write met a failed channel) fails the command: drawn without
    // the settings it carries it would not be what was asked for.
    if (IsFailure(sent)) {
      // The error command takes the place of the one that failed, which is then not executed at
      // all.
      handle = GCountedHandle(new GErrorCommand(sent, command, 0));
    } else {
      GCountedHandle result = ExecuteCommand(handle);
      handle = result;
    }
  }
  return static_cast<GCommand*>(ReleaseWithoutDelete(handle));
}

GCountedHandle GPeripheral::ExecuteCommand(GCountedHandle& handle) {
  GCommand* command = DynCast<GCommand>(handle.Get());
  if (!command) return handle;
  // Execute calls back the device operation of this stage that suits the command. Any status other
  // than kStatusOk becomes an error command here, whereas attribute handlers are judged by
  // IsFailure.
  GStatus status = command->Execute(this);
  if (status != kStatusOk) handle = GCountedHandle(new GErrorCommand(status, command, 0));
  return handle;
}

// A failing member ends the walk and the error is answered in place of the composite, so that
// the failure reaches the device like any other; the members replaced before it stay.
GCountedHandle GPeripheral::ProcessComposite(GCountedHandle& handle) {
  GCommand* composite = DynCast<GCommand>(handle.Get());
  if (!composite || !composite->IsComposite()) return handle;
  // Processes one member.  Answers the member that takes its place (held, so that it lives until
  // the list holds it), or an empty handle when it stays; an error it answered is put in `error`.
  const auto process = [&](MPersistentObject* object, GCountedHandle& error) -> GCountedHandle {
    // Holds the member during its processing, since the list may let go of it meanwhile.
    GCountedHandle member(object);
    GCommand* memberCommand = DynCast<GCommand>(member.Get());
    if (!memberCommand) return GCountedHandle();
    GCountedHandle result(ProcessCommand(memberCommand));
    GCommand* answer = static_cast<GCommand*>(result.Get());
    if (IsA<GErrorCommand>(answer)) {
      error = result;
      return GCountedHandle();
    }
    // A member counts as changed when another object was answered, when it compares unequal, or
    // when the same object was altered in place. Marking the composite carries the news outward: a
    // change inside an inner composite marks that one, and the walk of the outer composite then
    // sees the mark on its member and is marked in turn.
    if (answer != memberCommand || answer->IsNotEqualTo(memberCommand) || answer->IsModified()) {
      answer->SetModified(0);
      composite->SetModified(1);
      return result;
    }
    return GCountedHandle();
  };
  GCountedHandle error;
  // Members in memory are walked in place, by index (the list may change while a member is
  // processed, so the count is asked at every step); others through the composite's iterator.
  if (GChildVector* list = composite->MembersInMemory()) {
    // The active flag is tested at every step, so a stage deactivated by one member leaves the
    // remaining members unprocessed.
    for (uint32_t position = 0; active_ && position < list->Count(); ++position) {
      GCountedHandle answer = process(list->ObjectAt(position), error);
      if (!error.IsNull()) return error;
      // The position is tested again because the list may have become shorter while the member was
      // processed.
      if (!answer.IsNull() && position < list->Count()) list->At(position).Set(answer.Get());
    }
    return handle;
  }
  std::unique_ptr<MPersistentIterator> members(composite->CreateIterator());
  while (active_ && members->Next()) {
    GCountedHandle answer = process(members->Current(), error);
    if (!error.IsNull()) return error;
    if (!answer.IsNull()) members->Insert(answer.Get());
  }
  // Members that could not be read (a page file gone or damaged) are lost: the walk fails.
  if (const GStatus failure = members->GetFailure()) return GCountedHandle(new GErrorCommand(failure, composite, 0));
  return handle;
}

void GPeripheral::ApplyAttributes(GAttributeComposite* attributes) {
  if (!attributes) return;
  // The key of the attributes picks the state they are merged into: one of the three sub-states,
  // or the whole current state for any other key.
  GState* state = GetStateFor(attributes->GetKey());
  if (state) {
    state->AssignFrom(attributes);
    return;
  }
  GState* current = GetCurrentState();
  if (current) current->AddChild(attributes);
}

GStatus GPeripheral::SendChangedAttributes(int32_t key) {
  GState* state = GetStateFor(key);
  if (!state) return kStatusOk;
  GStatus status = kStatusOk;
  GChildVector& children = state->Children();
  // A changed transform is sent before everything else, and then all graphics attributes are
  // marked changed so that they are sent again after it. With an unchanged pen and brush and a
  // changed transform, the transform goes first, and the second loop then sends the pen and the
  // brush.
  if (key == keys::peripheral::kGraphicsState) {
    for (uint32_t i = 0; i < children.Count(); ++i) {
      GAttribute* child = state->AttributeAt(i);
      if (!child || child->isA() != GTransformAttributeId || !child->IsChanged()) continue;
      status = FirstFailure(status, child->SendToHandler(this));
      state->SetAllChanged();
      // Must follow SetAllChanged, which marks the transform as well; otherwise the second loop
      // would send it twice.
      child->SetChanged(0);
      break;
    }
  }
  for (uint32_t i = 0; i < children.Count(); ++i) {
    // A failure does not end the loop: the remaining changed attributes are still sent, and the
    // first failure is the one answered.
    GAttribute* child = state->AttributeAt(i);
    if (child && child->IsChanged()) status = FirstFailure(status, child->SendToHandler(this));
  }
  // A non-zero status that IsFailure does not count as a failure is answered as kStatusOk.
  return IsFailure(status) ? status : kStatusOk;
}

GState* GPeripheral::GetStateFor(int32_t key) {
  GCountedHandle* cache = nullptr;
  // Only three keys have a sub-state of their own. On the first request the cache is empty, so the
  // sub-state is looked up in the current state, or created and added there; later requests are
  // answered from the cache until ForgetSubStates empties it.
  if (key == keys::peripheral::kGraphicsState) cache = &graphicsState_;
  if (key == keys::peripheral::kPageState) cache = &pageState_;
  if (key == keys::peripheral::kDocumentState) cache = &documentState_;
  GState* current = GetCurrentState();
  if (!cache) return current;
  if (!cache->IsNull()) return static_cast<GState*>(cache->Get());
  if (!current) return nullptr;
  // A child with this key that is not a GState gives null here, and a new sub-state is then added.
  GState* state = DynCast<GState>(current->FindByKey(key));
  if (!state) {
    state = new GState(key);
    current->AddChild(state);
  }
  *cache = GCountedHandle(state);
  return state;
}

void GPeripheral::ForgetSubStates() {
  // Needed whenever currentState_ gets another object. Otherwise GetStateFor would go on answering
  // sub-states of the former one, and settings would be written where nobody reads them.
  graphicsState_.Reset();
  pageState_.Reset();
  documentState_.Reset();
}

void GPeripheral::SetDefaultState(GState* state) {
  if (!state) return;
  // The key is written into the caller's own object. The new defaults reach the current state only
  // at the next Reset.
  state->SetKey(keys::peripheral::kDefaultState);
  defaultState_.Set(state);
}

void GPeripheral::SetCurrentState(GState* state) {
  if (!state) return;
  state->SetKey(keys::peripheral::kDefaultState);
  currentState_.Set(state);
  ForgetSubStates();
}

// Unlike SetConfiguration, this stores a null as given and does not call ConfigurationChanged.
void GPeripheral::HoldConfiguration(GConfiguration* configuration) { configuration_.Set(configuration); }

void GPeripheral::SetConfiguration(GConfiguration* configuration) {
  if (!configuration) return;
  configuration_.Set(configuration);
  ConfigurationChanged(this);
}

GState* GPeripheral::TakeDefaultState() { return TakeOver<GState>(defaultState_, new GState(0)); }

GState* GPeripheral::TakeCurrentState() {
  GState* old = TakeOver<GState>(currentState_, new GState(0));
  // The old state now belongs to the caller; a cache left in place would let this stage keep
  // writing into its sub-states.
  ForgetSubStates();
  return old;
}

GConfiguration* GPeripheral::TakeConfiguration() {
  GConfiguration* old = TakeOver<GConfiguration>(configuration_, new GConfiguration(0));
  ConfigurationChanged(this);
  return old;
}

void GPeripheral::Reset() {
  Activate();
  GState* defaults = GetDefaultState();
  // A deep copy, so that settings applied during a job change the current state and never the
  // defaults, which the next Reset needs intact.
  MPersistentObject* fresh = defaults ? defaults->DeepCopy() : new GState(keys::peripheral::kDefaultState);
  currentState_.Set(fresh);
  ForgetSubStates();
  ConfigurationChanged(this);
  // Destroys the channel if the stage owns it, so a channel must be set again after a reset.
  DropOutputChannel();
}

void GPeripheral::SetName(const RWCString& name) { name_ = name; }

void GPeripheral::AddParent(GPeripheral* parent) {
  // Parents are not counted, so each must remove itself before it is destroyed. One that is added
  // twice is listed twice, and RemoveParent takes out one entry per call; the calls have to be
  // paired.
  if (parent) parents_.push_back(parent);
}

void GPeripheral::RemoveParent(GPeripheral* parent) {
  auto found = std::find(parents_.begin(), parents_.end(), parent);
  if (found != parents_.end()) parents_.erase(found);
}

void GPeripheral::ConfigurationChanged(GPeripheral*) {
  // A parent may change the list while it rebuilds; walk a copy.
  std::vector<GPeripheral*> parents = parents_;
  // The notice climbs: each parent receives this stage as the one that changed and, unless it
  // overrides the method, tells its own parents in turn.
  for (GPeripheral* parent : parents) parent->ConfigurationChanged(this);
}

namespace {

// The direct children that pass the test, in order.
template <class Test>
std::vector<MPersistentObject*> DirectChildren(const MPersistentObject& parent, Test test) {
  // The children are gathered before the caller acts on them, so that it can add and remove
  // children with no iterator open. The pointers are not counted and hold only as long as
  // something else keeps the children.
  std::vector<MPersistentObject*> found;
  if (!parent.IsComposite()) return found;
  std::unique_ptr<MPersistentIterator> children(parent.CreateIterator());
  while (children->Next()) {
    MPersistentObject* child = children->Current();
    if (child && test(child)) found.push_back(child);
  }
  return found;
}

}  // namespace

void GPeripheral::CreateAddOnProxies() {
  // Only a composite stage can hold proxies.
  if (addOnLoadMode_ == kAddOnsFixed || !IsComposite()) return;
  GConfiguration* configuration = GetConfiguration();
  MPersistentObject* list = configuration ? configuration->FindByKey(addOnListKey_) : nullptr;
  // Without a list the stage is left as it is; this is tested before any child is taken out.
  if (!list) return;
  // Puts the proxies in front by taking the stages out and adding them again last. With children A
  // and B and a list that yields proxies P and Q, the order becomes P, Q, A, B. The handles keep
  // the stages alive while no composite holds them. Proxies from an earlier call are stages too
  // and would be kept, so RemoveAddOnProxies comes first when the list is to be rebuilt.
  std::vector<GCountedHandle> stages;
  auto isStage = [](MPersistentObject* child) { return IsA<GPeripheral>(child); };
  for (MPersistentObject* child : DirectChildren(*this, isStage)) {
    stages.emplace_back(RemoveDescendant(child));
  }
  std::vector<MPersistentObject*> items = DirectChildren(*list, [](MPersistentObject*) { return true; });
  for (MPersistentObject* item : items) {
    GPeripheral* proxy = addOnProxyCreator ? addOnProxyCreator(item, addOnKind_, addOnLoadMode_) : nullptr;
    // An item for which no proxy is made is skipped, and the others are still added.
    if (proxy) AddChild(proxy);
  }
  for (GCountedHandle& stage : stages) AddChild(ReleaseWithoutDelete(stage));
}

void GPeripheral::RemoveAddOnProxies() {
  if (addOnLoadMode_ == kAddOnsFixed) return;
  // Matches the exact class id, so ordinary stages remain.
  auto isProxy = [](MPersistentObject* child) { return child->isA() == kPeripheralProxyId; };
  // A proxy that someone else still holds is taken out of this stage but not destroyed.
  for (MPersistentObject* proxy : DirectChildren(*this, isProxy)) DestroyIfUnreferenced(RemoveDescendant(proxy));
}

// The base operations lead from idle to document at StartDocument, to page at StartPage, back to
// document at EndPage and to idle at EndDocument or AbortJob.
void GPeripheral::EnterDocument() { phase_ = kPhaseDocument; }
void GPeripheral::EnterPage() { phase_ = kPhasePage; }
void GPeripheral::EnterIdle() { phase_ = kPhaseIdle; }

GState* GPeripheral::GetCurrentState() const { return static_cast<GState*>(currentState_.Get()); }
GState* GPeripheral::GetDefaultState() const { return static_cast<GState*>(defaultState_.Get()); }
GConfiguration* GPeripheral::GetConfiguration() const { return static_cast<GConfiguration*>(configuration_.Get()); }
RWCString GPeripheral::GetName() const { return name_; }
// True only between pages: while a page is open the phase is kPhasePage, so this answers 0 and
// IsInPage answers 1.
int GPeripheral::IsInDocument() const { return phase_ == kPhaseDocument; }
int GPeripheral::IsInPage() const { return phase_ == kPhasePage; }
int GPeripheral::QueryPageFlag() { return 1; }

GRealPoint GPeripheral::GetPageScale(GAttributeComposite*, GAttributeComposite*, uint32_t, int32_t&) {
  // No scaling, and the query state is left as the caller passed it.
  return GRealPoint(GReal(1), GReal(1));
}

void GPeripheral::SetOutputChannel(GOutputChannel* channel, int32_t owns) {
  if (channel == channel_) {
    // Setting the same channel again changes only the ownership; going through DropOutputChannel
    // would destroy the very channel that is to be kept.
    ownsChannel_ = owns;
    return;
  }
  DropOutputChannel();
  channel_ = channel;
  ownsChannel_ = channel ? owns : 0;
}

void GPeripheral::AttachOwnedChannel(GDocumentCommand* command) {
  if (!command || !channel_ || !ownsChannel_) return;
  command->SetChannel(channel_);
  // Holding the command keeps it alive until the channel is dropped, so that DropOutputChannel can
  // still clear its pointer.
  channelCarrier_ = GCountedHandle(command);
}

void GPeripheral::DropOutputChannel() {
  // The channel is noted here and the fields are cleared before destroy runs, so a call that comes
  // back to this stage from there finds no channel and cannot destroy it twice.
  GOutputChannel* channel = channel_;
  int32_t owned = ownsChannel_;
  GDocumentCommand* carrier = DynCast<GDocumentCommand>(channelCarrier_.Get());
  // The command may outlive the channel: it must not point at it once it is gone.
  if (owned && carrier && carrier->GetChannel() == channel) carrier->DetachChannel();
  channelCarrier_.Reset();
  channel_ = nullptr;
  ownsChannel_ = 0;
  if (channel && owned && channelOperations.destroy) channelOperations.destroy(channel);
}

// These defaults report success without doing anything, so ExecuteCommand hands the command on
// unchanged and a concrete stage overrides only the operations it deals with.
GStatus GPeripheral::DrawArc(GShapeGraphic*) { return kStatusOk; }
GStatus GPeripheral::DrawChord(GShapeGraphic*) { return kStatusOk; }
GStatus GPeripheral::DrawEllipse(GEllipseGraphic*) { return kStatusOk; }
GStatus GPeripheral::EndScanLines(GShapeGraphic*) { return kStatusOk; }
GStatus GPeripheral::DrawPath(GPathGraphic*) { return kStatusOk; }
GStatus GPeripheral::DrawPie(GShapeGraphic*) { return kStatusOk; }
GStatus GPeripheral::DrawPolyBezier(GPolyBezierGraphic*) { return kStatusOk; }
GStatus GPeripheral::DrawPolyBezierTo(GPolyBezierToGraphic*) { return kStatusOk; }
GStatus GPeripheral::DrawPolyLine(GPolyLineGraphic*) { return kStatusOk; }
GStatus GPeripheral::DrawPolyLineTo(GPolyLineToGraphic*) { return kStatusOk; }
GStatus GPeripheral::DrawPolygon(GPolygonGraphic*) { return kStatusOk; }
GStatus GPeripheral::DrawRectangle(GRectangleGraphic*) { return kStatusOk; }
GStatus GPeripheral::DrawRaster(GRasterGraphic*) { return kStatusOk; }
GStatus GPeripheral::DrawRoundRectangle(GShapeGraphic*) { return kStatusOk; }
GStatus GPeripheral::DrawScanLine(GShapeGraphic*) { return kStatusOk; }
GStatus GPeripheral::BeginScanLines(GShapeGraphic*) { return kStatusOk; }
GStatus GPeripheral::DrawTextString(GTextStringGraphic*) { return kStatusOk; }
GStatus GPeripheral::DownloadFace(GDownloadFace*) { return kStatusOk; }

GStatus GPeripheral::StartDocument(GDocumentStart*) {
  // An override that does not call this one has to enter the phase itself, or IsInDocument stays
  // 0; the same holds for the other operations that change the phase.
  EnterDocument();
  return kStatusOk;
}

GStatus GPeripheral::EndDocument(GDocumentEnd*) {
  EnterIdle();
  return kStatusOk;
}

GStatus GPeripheral::EndManualDuplexFirstHalf(GManualDuplexFirstHalf*) { return kStatusOk; }

GStatus GPeripheral::StartPage(GPageStart*) {
  EnterPage();
  return kStatusOk;
}

GStatus GPeripheral::EndPage(GPageEnd*) {
  EnterDocument();
  return kStatusOk;
}

GStatus GPeripheral::AbortJob(GJobAbort*) {
  // The stage goes idle whether or not there is a channel to abort. Only an owned channel is
  // aborted, and it stays attached until DropOutputChannel; a channel owned by another stage is
  // left to that stage.
  EnterIdle();
  if (!channel_ || !ownsChannel_ || !channelOperations.abort) return kStatusOk;
  return channelOperations.abort(channel_);
}

GStatus GPeripheral::HandleError(GErrorCommand*) { return kStatusOk; }
GStatus GPeripheral::PassThrough(GPassThroughCommand*) { return kStatusOk; }
GStatus GPeripheral::DownloadHeader(GDownloadHeaderCommand*) { return kStatusOk; }
GStatus GPeripheral::DrawText(GTextGraphic*) { return kStatusOk; }
GStatus GPeripheral::Reserved(GCommand*) { return kStatusOk; }

// Like the device operations, these handlers accept the attribute and do nothing, so
// SendChangedAttributes sees no failure for settings that a stage does not support.
GStatus GPeripheral::SetBrush(GBrush*) { return kStatusOk; }
GStatus GPeripheral::SetCap(GCap*) { return kStatusOk; }
GStatus GPeripheral::SetClipToPage(GClipToPage*) { return kStatusOk; }
GStatus GPeripheral::SetClipToPath(GClipToPath*) { return kStatusOk; }
GStatus GPeripheral::SetClipToRectangle(GClipToRectangle*) { return kStatusOk; }
GStatus GPeripheral::SetClipToSingleRectangle(GClipToSingleRectangle*) { return kStatusOk; }
GStatus GPeripheral::SetColorMap(GColorMap*) { return kStatusOk; }
GStatus GPeripheral::SetDashedPen(GDashedPen*) { return kStatusOk; }
GStatus GPeripheral::SetFillMode(GFillMode*) { return kStatusOk; }
GStatus GPeripheral::SetHalftone(GHalftone*) { return kStatusOk; }
GStatus GPeripheral::SetJoint(GJoint*) { return kStatusOk; }
GStatus GPeripheral::SetMiterJoint(GMiterJoint*) { return kStatusOk; }
GStatus GPeripheral::SetNoBrush(GNoBrush*) { return kStatusOk; }
GStatus GPeripheral::SetNoPen(GNoPen*) { return kStatusOk; }
GStatus GPeripheral::SetPen(GPen*) { return kStatusOk; }
GStatus GPeripheral::SetRasterOperation(GRasterOperation*) { return kStatusOk; }
GStatus GPeripheral::SetValueAttribute(GValueAttribute*) { return kStatusOk; }
GStatus GPeripheral::SetStringAttribute(GStringAttribute*) { return kStatusOk; }
GStatus GPeripheral::SetEnumAttribute(GEnumAttribute*) { return kStatusOk; }
GStatus GPeripheral::SetRangeAttribute(GRangeAttribute*) { return kStatusOk; }
GStatus GPeripheral::SetTamsel(GTamsel*) { return kStatusOk; }
GStatus GPeripheral::SetPcl5e(GPcl5e*) { return kStatusOk; }
GStatus GPeripheral::SetPostScript(GPostScript*) { return kStatusOk; }
GStatus GPeripheral::SetPJL(GPJL*) { return kStatusOk; }
GStatus GPeripheral::SetMedia(GMedia*) { return kStatusOk; }
GStatus GPeripheral::SetTray(GTray*) { return kStatusOk; }
// For the graphics state, SendChangedAttributes sends a changed transform before the other
// attributes, so an override can set up coordinates that the later handlers depend on.
GStatus GPeripheral::SetTransform(GTransformAttribute*) { return kStatusOk; }
