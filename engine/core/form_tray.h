// The form-to-tray database: for each input tray, the form (paper code) and the media type the
// user says is loaded in it.  Once any tray has a real assignment, only assigned forms are
// offered.
#pragma once

#include "engine/core/attribute_composite.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/value_attribute.h"
#include "os/kit/rwcontainers.h"

constexpr RWClassID GFormToTrayDatabaseId = 1012;
constexpr RWClassID GFormToTrayAssociationId = 1013;

// The user interface's "Unspecified" media type, and "no form".
constexpr int16_t kUnspecifiedMediaType = 11913;
constexpr int16_t kNoForm = 0;

// One tray's assignment.
class GFormToTrayAssociation : public GAttribute {
 public:
  TRV_DECLARE_CLASS(GFormToTrayAssociation);
  GFormToTrayAssociation() : GFormToTrayAssociation(0, 0, 0) {}
  GFormToTrayAssociation(int16_t tray, int16_t form, int16_t mediaType);
  GFormToTrayAssociation(const GFormToTrayAssociation& other) = default;
  GFormToTrayAssociation& operator=(const GFormToTrayAssociation& other) = default;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
  bool IsEqualTo(const MPersistentObject* other) const override;
  // Assignments never reach a handler: answers 1.
  [[nodiscard]] GStatus SendToHandler(GPeripheral* handler) override;

  int16_t GetTray() const { return tray_.GetValue(); }
  int16_t GetForm() const { return form_.GetValue(); }
  int16_t GetMediaType() const { return mediaType_.GetValue(); }

 private:
  template <class Stream>
  void SaveFields(Stream& stream) const;
  template <class Stream>
  void RestoreFields(Stream& stream);

  GValueAttribute form_;
  GValueAttribute tray_;
  GValueAttribute mediaType_;
};

class GFormToTrayDatabase : public GAttribute {
 public:
  TRV_DECLARE_CLASS(GFormToTrayDatabase);
  explicit GFormToTrayDatabase(int32_t key = 0) : GAttribute(key) {}
  // Shares the other's association objects.
  GFormToTrayDatabase(const GFormToTrayDatabase& other) = default;
  GFormToTrayDatabase& operator=(const GFormToTrayDatabase& other) = default;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
  // Same associations in the same order; the defaults take no part.
  bool IsEqualTo(const MPersistentObject* other) const override;
  // The database never reaches a handler: answers 1.
  [[nodiscard]] GStatus SendToHandler(GPeripheral* handler) override;

  int16_t GetDefaultMediaType() const { return defaultMediaType_; }
  int16_t GetDefaultForm() const { return defaultForm_; }
  GAttributeComposite& GetAssociations() { return associations_; }
  const GAttributeComposite& GetAssociations() const { return associations_; }

  // The first association in order that matches, or null.
  GFormToTrayAssociation* FindByTray(int16_t tray) const;
  GFormToTrayAssociation* FindByForm(int16_t form) const;
  GFormToTrayAssociation* FindByMediaType(int16_t mediaType) const;
  int HasTray(int16_t tray) const { return FindByTray(tray) ? 1 : 0; }

  // Values that fall back to the defaults when nothing is assigned.
  int16_t GetForm(int16_t tray) const;
  int16_t GetMediaType(int16_t tray) const;
  int16_t GetMediaTypeForForm(int16_t form) const;
  int16_t GetFormForMediaType(int16_t mediaType) const;
  int16_t GetFirstAssignedForm() const;
  int16_t GetFirstAssignedMediaType() const;

  // 1 when some association differs from the defaults in its form or its media type.
  int HasAssignments() const;
  int IsFormAssigned(int16_t form) const;
  int IsMediaTypeAssigned(int16_t mediaType) const;
  // 1 when one association has both.
  int IsAssigned(int16_t form, int16_t mediaType) const;
  // The form filter of the device layer: every form while nothing is assigned, else only the
  // assigned ones.
  int IsFormAcceptable(int16_t form) const;

  // Replaces the tray's association by a new one at the end of the order.
  void SetAssignment(int16_t tray, int16_t form, int16_t mediaType);
  // Assigns the defaults: the tray keeps an association that HasAssignments ignores.
  void ResetTray(int16_t tray);
  // Removes the tray's association; nothing when there is none.
  void RemoveTray(int16_t tray);
  void RemoveTrayEntry(int16_t tray);
  void RemoveAll();
  // Appends the tray of every association, in order.
  void CollectTrayIds(RWTValOrderedVector<int16_t>& trays) const;

 private:
  template <class Match>
  GFormToTrayAssociation* FindFirst(Match match) const;

  int16_t defaultMediaType_ = kUnspecifiedMediaType;
  int16_t defaultForm_ = kNoForm;
  GAttributeComposite associations_;
};
