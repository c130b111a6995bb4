// The attribute cursor: how features read and write the settings, capabilities, UI-state and
// default-settings composites.  Every write through a writable cursor is recorded in the UI
// context first, so that constraints see it and an undo can put the old value back.
#pragma once

#include "engine/core/persistent.h"
#include "os/kit/rwcstring.h"
#include "os/kit/rwwstring.h"

#include <cstdint>

class GMedia;
class GUIContext;

// Results are 1 for success and 0 for failure unless a comment says otherwise.  An attribute
// is accepted only when its class is exactly the one the operation expects.
class GAttributeCursor {
 public:
  GAttributeCursor(MPersistentObject* composite, GUIContext* context, int readOnly)
      : composite_(composite), context_(context), readOnly_(readOnly) {}

  // The attribute with the key when its class id is `classId`, else null.
  MPersistentObject* FindTyped(int32_t key, RWClassID classId) const;
  // 1 when anything carries the key.
  int Exists(int32_t key) const;

  int GetValue(int32_t key, int16_t* value) const;
  int SetValue(int32_t key, int16_t value);
  // Appends a new value when the key is missing (1 also when it is present; nothing changes
  // then).  Not recorded.
  int AddValue(int16_t value, int32_t key);

  int GetString(int32_t key, RWWString* text) const;
  int GetString(int32_t key, RWCString* text) const;
  int SetString(int32_t key, const RWWString& text);
  int SetString(int32_t key, const RWCString& text);

  int GetRangeMax(int32_t key, int16_t* value) const;
  int GetRangeMin(int32_t key, int16_t* value) const;
  int GetRangeStep(int32_t key, int16_t* value) const;
  int GetRangeValue(int32_t key, int16_t* value) const;

  // Makes the cursor search the composite (or enumeration) child with the key.
  int EnterComposite(int32_t key);
  int IsChanged(int32_t key) const;

  // The medium of the paper id at the orientation and resolution: from the printer's pool
  // (item 189), or for a custom paper id from the UI context, falling back to paper 1.
  GMedia* FindMedia(int16_t paperId, int32_t angle, uint16_t resolutionX, uint16_t resolutionY);
  GMedia* FindMedia(int16_t paperId, int32_t angle, uint16_t resolution) {
    return FindMedia(paperId, angle, resolution, resolution);
  }

  // A deep copy, owned by the caller, of the attribute with the key (any class), or null.
  MPersistentObject* CopyAttribute(int32_t key) const;
  // Replaces the descendant with the key by a deep copy of the attribute.
  int ReplaceAttribute(int32_t key, const MPersistentObject* attribute);

  MPersistentObject* GetComposite() const { return composite_; }
  int IsReadOnly() const { return readOnly_; }

 private:
  // Records the attribute's present state, then puts a deep copy of the replacement in its
  // place.
  int RecordAndReplace(MPersistentObject* old, int32_t key, const MPersistentObject* replacement);
  template <class Read>
  int ReadRange(int32_t key, int16_t* value, Read read) const;

  MPersistentObject* composite_;
  GUIContext* context_;
  int readOnly_;
};
