// Peripheral composites.
#include "engine/core/peripheral_composite.h"

#include "engine/core/attribute_composite.h"
#include "engine/core/command.h"
#include "engine/core/configuration.h"
#include "engine/core/document_command.h"
#include "engine/core/error_command.h"

// Runs a command through a list of child stages and merges what those stages contribute into one
// stage. A document start fills the active list from the children; later commands pass through
// that list, and the document end or a job abort empties it again. Beside the children the
// composite keeps its own states and configuration. The configuration held by the base is a merged
// one: ConfigurationChanged rebuilds it from the own one and the children's, so a change to either
// shows there after that call. Children also keep a link back to the composite, which has to be
// cut before the list is dropped.
TRV_DEFINE_CLASS(GPeripheralComposite, GPeripheral);

namespace {

// The command is of the class, or a composite command holds one.
bool Contains(const GCommand* command, RWClassID id) {
  // A null command holds nothing, so ProcessCommand can test the last stage's answer without
  // looking for null first.
  return command && (command->isA() == id || command->FindByClassId(id));
}

// Looks at the outermost class alone, so an error inside a composite command does not stop the
// walk. Neither does a null answer, which goes on to the next stage.
bool EndsTheWalk(const GCommand* command) {
  return command && (command->isA() == GNoCommandId || command->isA() == GErrorCommandId);
}

}  // namespace

GPeripheralComposite::GPeripheralComposite(int32_t key) : GPeripheral(key) { MakeOwnObjects(); }

GPeripheralComposite::GPeripheralComposite(const RWCString& name, GState* defaultState, GConfiguration* configuration,
                                           int32_t key, int32_t addOnListKey, int32_t addOnKind, int32_t addOnLoadMode)
    : GPeripheral(name, defaultState, configuration, key, addOnListKey, addOnKind, addOnLoadMode) {
  // The base made the given objects its own; they are what the composite contributes, so they
  // become the own ones rather than being emptied by the first rebuild of the configuration.
  ownDefaultState_.Set(GPeripheral::GetDefaultState());
  ownCurrentState_.Set(GPeripheral::GetCurrentState());
  ownConfiguration_.Set(GPeripheral::GetConfiguration());
  // The base still holds the given configuration, which has just become the own one. It gets a
  // fresh object for the merged form, because the rebuild clears what the base holds and then adds
  // the own one to it.
  HoldConfiguration(new GConfiguration(keys::peripheral::kConfiguration));
  ConfigurationChanged(this);
}

GPeripheralComposite::GPeripheralComposite(const GPeripheralComposite& other)
    : GPeripheral(other),
      ownCurrentState_(other.ownCurrentState_),
      ownDefaultState_(other.ownDefaultState_),
      ownConfiguration_(other.ownConfiguration_),
      children_(other.children_),
      activeChildren_(other.activeChildren_) {}

GPeripheralComposite& GPeripheralComposite::operator=(const GPeripheralComposite& other) {
  // When the two are equal nothing is assigned, so this composite keeps its present child objects.
  if (this == &other || !IsNotEqualTo(&other)) return *this;
  GPeripheral::operator=(other);
  ownCurrentState_ = other.ownCurrentState_;
  ownDefaultState_ = other.ownDefaultState_;
  ownConfiguration_ = other.ownConfiguration_;
  // Has to run while children_ still holds the old list; after the assignment the former children
  // could not be reached to cut their links.
  ForgetChildren();
  children_ = other.children_;
  activeChildren_ = other.activeChildren_;
  return *this;
}

GPeripheralComposite::~GPeripheralComposite() { ForgetChildren(); }

// Both states get the same key, kDefaultState. The configuration has to exist before the last
// call, which puts it into the merged one.
void GPeripheralComposite::MakeOwnObjects() {
  ownCurrentState_.Set(new GState(keys::peripheral::kDefaultState));
  ownDefaultState_.Set(new GState(keys::peripheral::kDefaultState));
  ownConfiguration_.Set(new GConfiguration(keys::peripheral::kConfiguration));
  ConfigurationChanged(this);
}

// Children that no longer belong to this composite must not call back into it.
void GPeripheralComposite::ForgetChildren() {
  // Cuts the links but leaves the list as it is; the callers then empty, replace or destroy it.
  // The cast is unchecked and relies on the entries being peripherals.
  for (uint32_t i = 0; i < children_.Children().Count(); ++i) {
    static_cast<GPeripheral*>(children_.Children().ObjectAt(i))->RemoveParent(this);
  }
}

GPeripheral* GPeripheralComposite::ChildAt(uint32_t index) const {
  return static_cast<GPeripheral*>(children_.ChildAt(index));
}

GState* GPeripheralComposite::GetOwnCurrentState() const { return static_cast<GState*>(ownCurrentState_.Get()); }
GState* GPeripheralComposite::GetOwnDefaultState() const { return static_cast<GState*>(ownDefaultState_.Get()); }
GConfiguration* GPeripheralComposite::GetOwnConfiguration() const {
  return static_cast<GConfiguration*>(ownConfiguration_.Get());
}

// Writes version 1, the children, the current state, the default state and the configuration.
// RestoreFields reads them in this order, so a change here needs the same change there and in
// binaryStoreSize. The active list is not stored.
template <class Stream>
void GPeripheralComposite::SaveFields(Stream& stream) const {
  stream << int32_t(1);
  children_.saveGuts(stream);
  ownCurrentState_.saveGuts(stream);
  ownDefaultState_.saveGuts(stream);
  ownConfiguration_.saveGuts(stream);
}

// If the version is not accepted, the children and the own objects stay as they were.
template <class Stream>
void GPeripheralComposite::RestoreFields(Stream& stream) {
  if (!ReadVersion(stream, 1)) return;
  ForgetChildren();
  children_.restoreGuts(stream);
  // Only stages may be children; the rest of a damaged stream's list is let go.
  GChildVector& list = children_.Children();
  // Walks from the end because a removal shifts the later entries down. With stage, other, stage
  // the indexes go 2, 1, 0: the entry at 1 is removed and the one at 0 is still in its place.
  // Using i - 1 also keeps the unsigned index from wrapping below zero.
  for (uint32_t i = list.Count(); i > 0; --i) {
    if (!IsA<GPeripheral>(list.ObjectAt(i - 1))) list.RemoveAt(i - 1);
  }
  for (uint32_t i = 0; i < list.Count(); ++i) static_cast<GPeripheral*>(list.ObjectAt(i))->AddParent(this);
  ownCurrentState_.restoreGuts(stream);
  ownDefaultState_.restoreGuts(stream);
  ownConfiguration_.restoreGuts(stream);
  // An object of another class gives way to a fresh one, so that the static casts in the GetOwn
  // methods hold whatever the stream contained.
  if (!IsA<GState>(ownCurrentState_.Get())) ownCurrentState_.Set(new GState(keys::peripheral::kDefaultState));
  if (!IsA<GState>(ownDefaultState_.Get())) ownDefaultState_.Set(new GState(keys::peripheral::kDefaultState));
  if (!IsA<GConfiguration>(ownConfiguration_.Get())) {
    ownConfiguration_.Set(new GConfiguration(keys::peripheral::kConfiguration));
  }
  // The old entries need not be among the restored children. The next document start picks the
  // active ones anew; until then other commands come back unchanged.
  activeChildren_.Clear();
}

// Has to add up what SaveFields writes; the 4 is its version number, an int32_t.
RWspace GPeripheralComposite::binaryStoreSize() const {
  return GPeripheral::binaryStoreSize() + children_.binaryStoreSize() + ownCurrentState_.binaryStoreSize() +
         ownDefaultState_.binaryStoreSize() + ownConfiguration_.binaryStoreSize() + 4;
}

void GPeripheralComposite::saveGuts(RWvostream& stream) const {
  GPeripheral::saveGuts(stream);
  SaveFields(stream);
}

void GPeripheralComposite::saveGuts(RWFile& file) const {
  GPeripheral::saveGuts(file);
  SaveFields(file);
}

void GPeripheralComposite::restoreGuts(RWvistream& stream) {
  GPeripheral::restoreGuts(stream);
  RestoreFields(stream);
}

void GPeripheralComposite::restoreGuts(RWFile& file) {
  GPeripheral::restoreGuts(file);
  RestoreFields(file);
}

bool GPeripheralComposite::IsEqualTo(const MPersistentObject* other) const {
  if (other == this) return true;
  if (!other || other->isA() != isA() || !GPeripheral::IsEqualTo(other)) return false;
  const GPeripheralComposite* composite = static_cast<const GPeripheralComposite*>(other);
  // Own states and configuration compare as the peripheral's do: the same object or equal ones,
  // so that a composite read back from its stored form equals the one it was saved from.
  auto same = [](const GCountedPtr& mine, const GCountedPtr& theirs) {
    // Two empty pointers are equal by the first test; an empty one and a set one are not.
    return mine.Get() == theirs.Get() || (mine.Get() && theirs.Get() && mine->IsEqualTo(theirs.Get()));
  };
  // The active lists count as well, so a composite with active stages differs from its restored
  // form, whose active list is empty.
  return same(ownCurrentState_, composite->ownCurrentState_) && same(ownDefaultState_, composite->ownDefaultState_) &&
         same(ownConfiguration_, composite->ownConfiguration_) &&
         ChildOps::Equal(activeChildren_.Children(), composite->activeChildren_.Children()) &&
         ChildOps::Equal(children_.Children(), composite->children_.Children());
}

MPersistentObject* GPeripheralComposite::DeepCopy() const {
  GPeripheralComposite* result = static_cast<GPeripheralComposite*>(GPeripheral::DeepCopy());
  if (!result) return nullptr;
  // The own objects are duplicated, so that later changes to the copy's states or configuration do
  // not reach this composite.
  result->ownCurrentState_.Set(ownCurrentState_.DeepCopy());
  result->ownDefaultState_.Set(ownDefaultState_.DeepCopy());
  result->ownConfiguration_.Set(ownConfiguration_.DeepCopy());
  // The base holds the own default and current states themselves; so does the copy.
  if (GetDefaultState() == GetOwnDefaultState()) result->GPeripheral::SetDefaultState(result->GetOwnDefaultState());
  // The qualified call sets the base's state alone; the own one was set above.
  if (GetCurrentState() == GetOwnCurrentState()) result->GPeripheral::SetCurrentState(result->GetOwnCurrentState());
  // Takes out any children the base's copy brought along, which would otherwise stand beside the
  // deep copies added below.
  result->Clear();
  result->activeChildren_.Clear();
  for (uint32_t i = 0; i < children_.Children().Count(); ++i) {
    result->AddChild(children_.Children().ObjectAt(i)->DeepCopy());
  }
  // AddChild rebuilds the merged configuration too, but a composite without children gets its new
  // own configuration in only here.
  result->ConfigurationChanged(result);
  return result;
}

void GPeripheralComposite::AddChild(MPersistentObject* object) {
  GPeripheral* child = DynCast<GPeripheral>(object);
  if (!child) {
    DestroyIfUnreferenced(object);
    return;
  }
  // The child has to be in the list before the rebuild, which walks children_. It is not put in
  // the active list, so a stage added in the middle of a document gets no commands from here
  // before the next document start.
  children_.AddChild(child);
  child->AddParent(this);
  ConfigurationChanged(this);
}

// The child found before the removal is told, not the copy a removal hands out when others
// still hold the child.
void GPeripheralComposite::ChildRemoved(MPersistentObject* child) {
  GPeripheral* stage = DynCast<GPeripheral>(child);
  if (!stage) return;
  stage->RemoveParent(this);
  ConfigurationChanged(this);
}

MPersistentObject* GPeripheralComposite::RemoveDescendant(MPersistentObject* object) {
  if (!IsA<GPeripheral>(object)) return nullptr;
  MPersistentObject* removed = children_.RemoveDescendant(object);
  if (removed) ChildRemoved(object);
  return removed;
}

MPersistentObject* GPeripheralComposite::RemoveDescendantByKey(int32_t key) {
  // The lookup comes first, since the list no longer leads to the child once it is removed. The
  // pointer stays good afterwards: the child is either the object handed out or still held by
  // others.
  MPersistentObject* found = children_.FindByKey(key);
  MPersistentObject* removed = children_.RemoveDescendantByKey(key);
  if (removed) ChildRemoved(found);
  return removed;
}

MPersistentObject* GPeripheralComposite::RemoveDescendantByClassId(RWClassID id) {
  MPersistentObject* found = children_.FindByClassId(id);
  MPersistentObject* removed = children_.RemoveDescendantByClassId(id);
  if (removed) ChildRemoved(found);
  return removed;
}

int GPeripheralComposite::ReplaceDescendantByKey(int32_t key, const MPersistentObject* object) {
  return children_.ReplaceDescendantByKey(key, object);
}

int GPeripheralComposite::ReplaceDescendantByClassId(RWClassID id, const MPersistentObject* object) {
  return children_.ReplaceDescendantByClassId(id, object);
}

int GPeripheralComposite::ReplaceDescendant(const MPersistentObject* old, const MPersistentObject* object) {
  return children_.ReplaceDescendant(old, object);
}

int GPeripheralComposite::ReplaceDescendantByKindOf(RWClassID id, const MPersistentObject* object) {
  return children_.ReplaceDescendantByKindOf(id, object);
}

// The links are cut while the list still names the children. The merged configuration is not
// rebuilt here; DeepCopy does that itself after refilling the list.
void GPeripheralComposite::Clear() {
  ForgetChildren();
  children_.Clear();
}

// The lookups, collectors and counts from here on go to children_ alone; the own states and
// configuration are not searched.
MPersistentObject* GPeripheralComposite::FindByKey(int32_t key) const { return children_.FindByKey(key); }
MPersistentObject* GPeripheralComposite::FindByClassId(RWClassID id) const { return children_.FindByClassId(id); }
MPersistentObject* GPeripheralComposite::FindEqual(const MPersistentObject* object) const {
  return children_.FindEqual(object);
}
MPersistentObject* GPeripheralComposite::FindKindOf(RWClassID id) const { return children_.FindKindOf(id); }

MPersistentObject* GPeripheralComposite::CollectIfClassId(RWClassID id, MPersistentObject* list) {
  return children_.CollectIfClassId(id, list);
}

MPersistentObject* GPeripheralComposite::CollectIfKey(int32_t key, MPersistentObject* list) {
  return children_.CollectIfKey(key, list);
}

MPersistentObject* GPeripheralComposite::NewListIfKey(int32_t key) { return children_.NewListIfKey(key); }
MPersistentObject* GPeripheralComposite::NewListIfClassId(RWClassID id) { return children_.NewListIfClassId(id); }

MPersistentObject* GPeripheralComposite::CollectIfKindOf(RWClassID id, MPersistentObject* list) {
  return children_.CollectIfKindOf(id, list);
}

MPersistentObject* GPeripheralComposite::NewListIfKindOf(RWClassID id) { return children_.NewListIfKindOf(id); }

MPersistentObject* GPeripheralComposite::IsComposite() const { return const_cast<GPeripheralComposite*>(this); }
uint32_t GPeripheralComposite::GetCount() const { return children_.GetCount(); }
uint32_t GPeripheralComposite::GetTreeCount() const { return children_.GetTreeCount(); }
MPersistentIterator* GPeripheralComposite::CreateIterator() const { return children_.CreateIterator(); }

GCommand* GPeripheralComposite::ProcessCommand(GCommand* command) {
  // Each stage is held while it works, so that a stage taken off a list meanwhile stays alive;
  // a list that changes under the walk is read by index, never past its end.
  if (Contains(command, GDocumentStartId)) {
    // Emptied first: a document that ended in an error leaves its stages here, and a stage
    // held twice would come back from the add-on shuffle as a copy of itself.
    activeChildren_.Clear();
    // Comes before the walk, so that any changes it makes to the children are in place when the
    // active ones are chosen.
    CreateAddOnProxies();
    // Every child sees the document start, even after one of them failed: the later ones get
    // the error in its place.
    for (uint32_t i = 0; i < children_.Children().Count(); ++i) {
      GCountedHandle hold(children_.Children().ObjectAt(i));
      GPeripheral* child = static_cast<GPeripheral*>(hold.Get());
      // Activity is tested before and after the call, since a stage may switch off while it
      // handles the start. Of three stages, with the second inactive and the third switching off,
      // the first and third get the start and the first alone gets the later commands.
      if (!child->IsActive()) continue;
      command = child->ProcessCommand(command);
      if (child->IsActive()) activeChildren_.AddChild(child);
    }
    return command;
  }
  for (uint32_t i = 0; i < activeChildren_.Children().Count(); ++i) {
    GCountedHandle hold(activeChildren_.Children().ObjectAt(i));
    GPeripheral* child = static_cast<GPeripheral*>(hold.Get());
    // A stage that goes inactive in the middle of a document is passed over but stays listed, so
    // it gets commands again if it becomes active before the end.
    if (!child->IsActive()) continue;
    command = child->ProcessCommand(command);
    // The proxies and the active list stay when the walk ends early.
    if (EndsTheWalk(command)) return command;
  }
  // Tests what the last stage answered, not what came in. If a stage replaces the document end by
  // another command, the list stays until a later end or abort, or until the next start clears it.
  if (Contains(command, GDocumentEndId) || Contains(command, GJobAbortId)) {
    // Emptied first, so that the proxies leave the children with no other holder.
    activeChildren_.Clear();
    RemoveAddOnProxies();
  }
  return command;
}

// The base and the own pointer get the same object, a tie that DeepCopy looks for and repeats in
// the copy. Null is ignored.
void GPeripheralComposite::SetDefaultState(GState* state) {
  if (!state) return;
  GPeripheral::SetDefaultState(state);
  ownDefaultState_.Set(state);
}

void GPeripheralComposite::SetCurrentState(GState* state) {
  if (!state) return;
  GPeripheral::SetCurrentState(state);
  ownCurrentState_.Set(state);
}

// Unlike a state, the given object goes to the own pointer alone. The merged configuration takes
// it in as a child, so GetConfiguration does not answer the object passed here.
void GPeripheralComposite::SetConfiguration(GConfiguration* configuration) {
  if (!configuration) return;
  ownConfiguration_.Set(configuration);
  ConfigurationChanged(this);
}

GState* GPeripheralComposite::TakeDefaultState() {
  GState* old = GPeripheral::TakeDefaultState();
  // The state in place after the base's take gets the key that MakeOwnObjects uses. There is no
  // null check, so GetDefaultState has to answer a state here.
  GetDefaultState()->SetKey(keys::peripheral::kDefaultState);
  return old;
}

GState* GPeripheralComposite::TakeCurrentState() {
  GState* old = GPeripheral::TakeCurrentState();
  GetCurrentState()->SetKey(keys::peripheral::kDefaultState);
  return old;
}

GConfiguration* GPeripheralComposite::TakeConfiguration() {
  // The handle keeps the old configuration alive while a fresh one takes its place.
  GCountedHandle old(ownConfiguration_.Get());
  ownConfiguration_.Set(new GConfiguration(keys::peripheral::kConfiguration));
  GConfiguration* answer = nullptr;
  if (!old.IsNull()) {
    // With a count of 0 no one else holds the old configuration, and it is handed out itself.
    // Otherwise the caller gets a copy and the other holders keep theirs.
    answer = old->GetReferenceCount() == 0 ? static_cast<GConfiguration*>(ReleaseWithoutDelete(old))
                                           : static_cast<GConfiguration*>(old->copy());
  }
  // Rebuilding drops the base's hold on the old configuration only after the answer is made.
  ConfigurationChanged(this);
  return answer;
}

void GPeripheralComposite::Reset() {
  for (uint32_t i = 0; i < children_.Children().Count(); ++i) ChildAt(i)->Reset();
  GPeripheral::SetDefaultState(GetOwnDefaultState());
  GState* defaults = GetOwnDefaultState();
  // A copy, so that later changes to the current state leave the default one as it is.
  if (defaults) ownCurrentState_.Set(defaults->DeepCopy());
  GPeripheral::Reset();
}

// The merged configuration is rebuilt whole, whichever stage reports the change: the own one
// first, then the children's in list order. With three children, one of them without a
// configuration, it ends up with three entries.
void GPeripheralComposite::ConfigurationChanged(GPeripheral* peripheral) {
  GConfiguration* configuration = GetConfiguration();
  // The effective configuration holds the own one as a child; it must never be that object.
  if (!configuration || configuration == GetOwnConfiguration()) {
    configuration = new GConfiguration(keys::peripheral::kConfiguration);
    HoldConfiguration(configuration);
  }
  // Without this, repeated calls would add the same configurations again.
  configuration->Clear();
  if (GetOwnConfiguration()) configuration->AddChild(GetOwnConfiguration());
  for (uint32_t i = 0; i < children_.Children().Count(); ++i) {
    GConfiguration* childConfiguration = ChildAt(i)->GetConfiguration();
    if (childConfiguration && childConfiguration != configuration) configuration->AddChild(childConfiguration);
  }
  // The base comes last, so that whatever it does with the change sees the finished configuration.
  GPeripheral::ConfigurationChanged(peripheral);
}

// One 0 decides the answer and the later children are not asked: 1, 0, 1 gives 0 after the second.
// Inactive children are asked too, and without children the answer is 1.
int GPeripheralComposite::QueryPageFlag() {
  for (uint32_t i = 0; i < children_.Children().Count(); ++i) {
    if (ChildAt(i)->QueryPageFlag() == 0) return 0;
  }
  return 1;
}

// Multiplies the scales of the active children, axis by axis: 2 by 2 followed by 0.5 by 1 gives 1
// by 2. With no active child the scale is 1 by 1.
GRealPoint GPeripheralComposite::GetPageScale(GAttributeComposite* jobSettings, GAttributeComposite* pageSettings,
                                              uint32_t pageNumber, int32_t& queryState) {
  GReal x(1);
  GReal y(1);
  for (uint32_t i = 0; i < children_.Children().Count(); ++i) {
    GPeripheral* child = ChildAt(i);
    if (!child->IsActive()) continue;
    GRealPoint scale = child->GetPageScale(jobSettings, pageSettings, pageNumber, queryState);
    x = x * scale.GetX();
    y = y * scale.GetY();
    // Once both factors are 0 no later child can change the product. A single 0 does not stop the
    // loop, because the other axis is still open.
    if (x == GReal(0) && y == GReal(0)) break;
  }
  return GRealPoint(x, y);
}

// Joins the bits of the active children: 1 and 4 give 5, and no active child gives 0.
uint32_t GPeripheralComposite::GetPageFlags() {
  uint32_t flags = 0;
  for (uint32_t i = 0; i < children_.Children().Count(); ++i) {
    GPeripheral* child = ChildAt(i);
    if (child->IsActive()) flags |= child->GetPageFlags();
  }
  return flags;
}
