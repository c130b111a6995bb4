// The form-to-tray database and its associations.
#include "engine/core/form_tray.h"

// Records which form and media type each tray holds and answers questions starting from any of the
// three. The database keeps its associations as children of one composite, and its lookups take
// the first child that matches. Where a lookup finds nothing, the default form or media type is
// the answer, so callers get a value in either case. Assigning a tray first removes the entry
// found for it. Saving writes the base part, a version number and then the contents, and restoring
// reads them in the same order; the defaults are not among the contents written here.
TRV_DEFINE_CLASS(GFormToTrayAssociation, GAttribute);
TRV_DEFINE_CLASS(GFormToTrayDatabase, GAttribute);

// The tray comes first here, but the form is stored first. All three are int16_t, so arguments in
// the wrong order would still compile.
GFormToTrayAssociation::GFormToTrayAssociation(int16_t tray, int16_t form, int16_t mediaType)
    : form_(form, 0), tray_(tray, 0), mediaType_(mediaType, 0) {}

bool GFormToTrayAssociation::IsEqualTo(const MPersistentObject* other) const {
  // The class must match before the cast below is valid.
  if (!other || other->isA() != isA() || !GAttribute::IsEqualTo(other)) return false;
  const GFormToTrayAssociation* association = static_cast<const GFormToTrayAssociation*>(other);
  return association->form_.IsEqualTo(&form_) && association->tray_.IsEqualTo(&tray_) &&
         association->mediaType_.IsEqualTo(&mediaType_);
}

GStatus GFormToTrayAssociation::SendToHandler(GPeripheral*) { return kStatusNotHandled; }

RWspace GFormToTrayAssociation::binaryStoreSize() const {
  // The 4 is the version number written by SaveFields; a field added there must be counted here
  // too.
  return GAttribute::binaryStoreSize() + 4 + rwStoreSize(&form_) + rwStoreSize(&tray_) + rwStoreSize(&mediaType_);
}

// One body serves both RWvostream and RWFile, so the two formats cannot drift apart. RestoreFields
// must read in this same order.
template <class Stream>
void GFormToTrayAssociation::SaveFields(Stream& stream) const {
  stream << int32_t(1);
  rwSaveObject(stream, &form_);
  rwSaveObject(stream, &tray_);
  rwSaveObject(stream, &mediaType_);
}

template <class Stream>
void GFormToTrayAssociation::RestoreFields(Stream& stream) {
  // Reading stops at the first part that fails, and the fields after it keep the values they had.
  if (!ReadVersion(stream, 1)) return;
  if (!rwRestoreInto(stream, form_)) return;
  if (!rwRestoreInto(stream, tray_)) return;
  rwRestoreInto(stream, mediaType_);
}

void GFormToTrayAssociation::saveGuts(RWvostream& stream) const {
  GAttribute::saveGuts(stream);
  SaveFields(stream);
}

void GFormToTrayAssociation::saveGuts(RWFile& file) const {
  GAttribute::saveGuts(file);
  SaveFields(file);
}

void GFormToTrayAssociation::restoreGuts(RWvistream& stream) {
  GAttribute::restoreGuts(stream);
  RestoreFields(stream);
}

void GFormToTrayAssociation::restoreGuts(RWFile& file) {
  GAttribute::restoreGuts(file);
  RestoreFields(file);
}

// Runs through the children in order and answers the first association the predicate accepts, or
// null. The result still belongs to the database, so it is valid only until that entry is removed.
template <class Match>
GFormToTrayAssociation* GFormToTrayDatabase::FindFirst(Match match) const {
  const GChildVector& children = associations_.Children();
  for (uint32_t i = 0; i < children.Count(); ++i) {
    // A restored database may hold anything a stream put there; only associations count.
    GFormToTrayAssociation* association = DynCast<GFormToTrayAssociation>(children.ObjectAt(i));
    if (association && match(*association)) return association;
  }
  return nullptr;
}

GFormToTrayAssociation* GFormToTrayDatabase::FindByTray(int16_t tray) const {
  return FindFirst([&](const GFormToTrayAssociation& a) { return a.GetTray() == tray; });
}

GFormToTrayAssociation* GFormToTrayDatabase::FindByForm(int16_t form) const {
  return FindFirst([&](const GFormToTrayAssociation& a) { return a.GetForm() == form; });
}

GFormToTrayAssociation* GFormToTrayDatabase::FindByMediaType(int16_t mediaType) const {
  return FindFirst([&](const GFormToTrayAssociation& a) { return a.GetMediaType() == mediaType; });
}

int16_t GFormToTrayDatabase::GetForm(int16_t tray) const {
  const GFormToTrayAssociation* association = FindByTray(tray);
  return association ? association->GetForm() : defaultForm_;
}

int16_t GFormToTrayDatabase::GetMediaType(int16_t tray) const {
  const GFormToTrayAssociation* association = FindByTray(tray);
  return association ? association->GetMediaType() : defaultMediaType_;
}

// Several trays may hold the same form; the first such association decides the media type.
int16_t GFormToTrayDatabase::GetMediaTypeForForm(int16_t form) const {
  const GFormToTrayAssociation* association = FindByForm(form);
  return association ? association->GetMediaType() : defaultMediaType_;
}

int16_t GFormToTrayDatabase::GetFormForMediaType(int16_t mediaType) const {
  const GFormToTrayAssociation* association = FindByMediaType(mediaType);
  return association ? association->GetForm() : defaultForm_;
}

// Passes over trays that were reset to the default form. The default as an answer therefore means
// that no tray holds another form.
int16_t GFormToTrayDatabase::GetFirstAssignedForm() const {
  const GFormToTrayAssociation* association =
      FindFirst([&](const GFormToTrayAssociation& a) { return a.GetForm() != defaultForm_; });
  return association ? association->GetForm() : defaultForm_;
}

int16_t GFormToTrayDatabase::GetFirstAssignedMediaType() const {
  const GFormToTrayAssociation* association =
      FindFirst([&](const GFormToTrayAssociation& a) { return a.GetMediaType() != defaultMediaType_; });
  return association ? association->GetMediaType() : defaultMediaType_;
}

// An entry with both defaults does not count, so a database whose trays have all been reset
// answers 0.
int GFormToTrayDatabase::HasAssignments() const {
  return FindFirst([&](const GFormToTrayAssociation& a) {
           return a.GetForm() != defaultForm_ || a.GetMediaType() != defaultMediaType_;
         }) != nullptr;
}

// Unlike HasAssignments, this also counts an entry that holds the default form.
int GFormToTrayDatabase::IsFormAssigned(int16_t form) const { return FindByForm(form) ? 1 : 0; }

int GFormToTrayDatabase::IsMediaTypeAssigned(int16_t mediaType) const { return FindByMediaType(mediaType) ? 1 : 0; }

// Both values must be in the same association: form 1 in one tray and media type 2 in another do
// not make the pair 1, 2 assigned.
int GFormToTrayDatabase::IsAssigned(int16_t form, int16_t mediaType) const {
  return FindFirst([&](const GFormToTrayAssociation& a) {
           return a.GetForm() == form && a.GetMediaType() == mediaType;
         }) != nullptr;
}

// Without real assignments every form is acceptable. Once one tray holds something other than the
// defaults, only forms found in an association are.
int GFormToTrayDatabase::IsFormAcceptable(int16_t form) const {
  return !HasAssignments() || IsFormAssigned(form) ? 1 : 0;
}

// Removing first keeps a second entry for the tray from building up. The entry is replaced, not
// changed, so a pointer obtained earlier from FindByTray is no longer valid.
void GFormToTrayDatabase::SetAssignment(int16_t tray, int16_t form, int16_t mediaType) {
  RemoveTray(tray);
  associations_.AddChild(new GFormToTrayAssociation(tray, form, mediaType));
}

// The tray keeps an entry, now with the defaults, so CollectTrayIds still reports it; after
// RemoveTray it would not.
void GFormToTrayDatabase::ResetTray(int16_t tray) { SetAssignment(tray, defaultForm_, defaultMediaType_); }

void GFormToTrayDatabase::RemoveTray(int16_t tray) { RemoveTrayEntry(tray); }

void GFormToTrayDatabase::RemoveTrayEntry(int16_t tray) {
  GFormToTrayAssociation* association = FindByTray(tray);
  if (!association) return;
  // RemoveDescendant only detaches the association, which is then freed here.
  delete associations_.RemoveDescendant(association);
}

void GFormToTrayDatabase::RemoveAll() { associations_.Clear(); }

// Appends to what the vector already holds; a caller that wants only these ids passes an empty
// one.
void GFormToTrayDatabase::CollectTrayIds(RWTValOrderedVector<int16_t>& trays) const {
  const GChildVector& children = associations_.Children();
  for (uint32_t i = 0; i < children.Count(); ++i) {
    const GFormToTrayAssociation* association = DynCast<GFormToTrayAssociation>(children.ObjectAt(i));
    if (association) trays.append(association->GetTray());
  }
}

bool GFormToTrayDatabase::IsEqualTo(const MPersistentObject* other) const {
  if (!other || other->isA() != isA() || !GAttribute::IsEqualTo(other)) return false;
  return associations_.IsEqualTo(&static_cast<const GFormToTrayDatabase*>(other)->associations_);
}

GStatus GFormToTrayDatabase::SendToHandler(GPeripheral*) { return kStatusNotHandled; }

RWspace GFormToTrayDatabase::binaryStoreSize() const {
  // The 4 is the version number that saveGuts writes ahead of the associations.
  return GAttribute::binaryStoreSize() + 4 + associations_.binaryStoreSize();
}

void GFormToTrayDatabase::saveGuts(RWvostream& stream) const {
  GAttribute::saveGuts(stream);
  stream << int32_t(1);
  associations_.saveGuts(stream);
}

void GFormToTrayDatabase::saveGuts(RWFile& file) const {
  GAttribute::saveGuts(file);
  file << int32_t(1);
  associations_.saveGuts(file);
}

void GFormToTrayDatabase::restoreGuts(RWvistream& stream) {
  GAttribute::restoreGuts(stream);
  // The associations are read only when the version is accepted; otherwise those present are left
  // alone.
  if (ReadVersion(stream, 1)) associations_.restoreGuts(stream);
}

void GFormToTrayDatabase::restoreGuts(RWFile& file) {
  GAttribute::restoreGuts(file);
  if (ReadVersion(file, 1)) associations_.restoreGuts(file);
}
