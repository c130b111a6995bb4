// The option constraints about paper, trays, output bins, two-sided printing, stapling, media
// types, the input accessory and job retention.
#pragma once

#include "ui/pages/constraints/constraint_support.h"
#include "ui/pages/document/paper_source_feature.h"

class GResourceMapping;
class RWWString;

// Keeps the paper size among the printer's usable forms; notes that "Print Document On" prints
// on another size than the document's.
class GPaperSizeConstraint : public GLevelConstraint {
 public:
  explicit GPaperSizeConstraint(GUIContext* context);
  void Evaluate(const GChangedKeys& changed, int initial) override;

  // The form walk's callback: stops (answers 0) at the form whose code is the one sought.
  static int MediaNameCallback(GResourceMapping* mapping, int32_t index, int16_t mediaId, const RWWString& name,
                               void* sought);

 private:
  bool IsUsableForm(int16_t code);
};

// Keeps the output bin to what the output accessory offers, and job retention to job storage.
class GDestinationBinConstraint : public GLevelConstraint {
 public:
  explicit GDestinationBinConstraint(GUIContext* context);
  void Evaluate(const GChangedKeys& changed, int initial) override;
};

// Keeps each page's source to an installed tray that takes its paper type and size.  Levels of
// the first-page, other-pages and back-cover sources; no message.
class GTrayMediaConstraint : public GConstraint {
 public:
  explicit GTrayMediaConstraint(GUIContext* context) : GConstraint(context), sources_(context) {}
  void Reset() override;
  void Evaluate(const GChangedKeys& changed, int initial) override;

 private:
  void CheckSource(const GChangedKeys& changed, int initial);
  void CheckType(const GChangedKeys& changed, int initial);
  void CheckSize(const GChangedKeys& changed, int initial);

  // Lists the installed trays.
  GPaperSourceFeature sources_;
};

class GDuplexConstraint : public GLevelConstraint {
 public:
  explicit GDuplexConstraint(GUIContext* context);
  void Evaluate(const GChangedKeys& changed, int initial) override;

 private:
  // Each answers true when the check passes.
  bool CheckType(const GChangedKeys& changed, int initial);
  bool CheckSize(const GChangedKeys& changed, int initial, bool strict);
  // Whether a check of every setting (an initial propagation) has asked already: the settings
  // the sheet opened with are asked about once.  Every pass of an initial propagation, and each
  // page's as it is built, checks every setting, and a Cancel leaves the conflict standing, so
  // each would ask again; a later change asks as ever.
  bool askedType_ = false;
  bool askedSize_ = false;
};

// Couples the staple switch with the stapler bin and keeps stapling to the sizes and types the
// stapler takes.
class GStapleConstraint : public GLevelConstraint {
 public:
  explicit GStapleConstraint(GUIContext* context);
  void Evaluate(const GChangedKeys& changed, int initial) override;

 private:
  void CoupleBinAndStaple(const GChangedKeys& changed, int initial);
  bool CheckSize();
  bool CheckType();
  // Staple off for a size or type the stapler cannot take.
  void TurnStapleOff();
};

// With forms assigned to trays, the trays are chosen by form and type: the sources follow the
// paper type, and size and type keep to what some tray holds.
class GMediaTypeConstraint : public GConstraint {
 public:
  explicit GMediaTypeConstraint(GUIContext* context) : GConstraint(context) {}
  void Reset() override;
  void Evaluate(const GChangedKeys& changed, int initial) override;

  // The string id of a paper type name; 11101 for the empty name, 11139 for a name of the user's.
  static int16_t PaperTypeId(const RWCString& name);

 private:
  void KeepTypeAssigned(int32_t typeKey);

  bool hasAssignments_ = false;
};

// Mirrors the input accessory's configuration and reloads the objects stored for it.
class GSourceMirrorConstraint : public GConstraint {
 public:
  explicit GSourceMirrorConstraint(GUIContext* context) : GConstraint(context) {}
  void Evaluate(const GChangedKeys& changed, int initial) override;
};

// Follows job storage: its option from the configuration, or retention off without it.
class GJobRetentionConstraint : public GConstraint {
 public:
  explicit GJobRetentionConstraint(GUIContext* context) : GConstraint(context) {}
  void Evaluate(const GChangedKeys& changed, int initial) override;
};
