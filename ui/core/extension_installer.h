// Installing and removing a driver extension for a printer: the extension library is asked to
// describe itself, its entry joins the printer's extension list (item 368, list 987) and its
// default settings string the document settings (item 367, list 997), and the input trays and
// output bins it brings are merged into the printer's stored paper-handling set-up.
#pragma once

#include "engine/core/extension_table.h"
#include "os/win32/modules.h"
#include "ui/core/extension_interface.h"

#include <cstdint>

class GAttributeComposite;
class GDevice;
class MPersistentObject;

// Statuses of installation and removal; any other value is one an extension call answered.
enum : int {
  kExtensionInstalled = 0,
  kExtensionMissing = 1,    // no library, no QXExt_QueryInterface, or a declared list's call missing
  kExtensionNoTrayMap = 7,  // trays came but the OS or the language's tray map is missing
  kExtensionNoBinMap = 8,   // bins came but the PJL bin map is missing
  kExtensionListFull = 9,   // four extensions are installed already
  kExtensionNotInstalled = 10,
  kExtensionSameIdentifier = 13,
  kExtensionTextMissing = 14,  // a required text of the record is empty
  kExtensionDefaultsTooLong = 15,
};

// The longest settings string an extension keeps.
constexpr uint16_t kExtensionSettingsLimit = 50;
constexpr int kExtensionLimit = 4;

// An extension library loaded from the driver directory for the length of one call.
class GExtensionLibrary {
 public:
  GExtensionLibrary() = default;
  ~GExtensionLibrary();
  GExtensionLibrary(const GExtensionLibrary&) = delete;
  GExtensionLibrary& operator=(const GExtensionLibrary&) = delete;

  // Loads the library of that name and looks up its QXExt_QueryInterface; false, with nothing
  // held, when the name is no plain file name, the library is missing or lacks the export.
  bool Load(const char* name);
  // Fills the block through the library's query; a query that fails leaves it all null.
  void Query(uint16_t interfaceId, void* block, size_t size) const;
  HMODULE GetModule() const { return module_; }

  // Whether the name may be loaded: a plain file name (no separator, drive, "." or "..") that
  // fits an extension record's field.  Names from an export's caller and from printer data
  // alike load from the driver directory only, so that no setting can pick code from elsewhere.
  static bool IsPlainName(const char* name);

 private:
  HMODULE module_ = nullptr;
  GExtensionLibraryQuery query_ = nullptr;
};

// Copies text into a record field, cut so that the NUL stays inside the field.
void CopyExtensionText(char* field, size_t size, const char* text, size_t length);
// Ends every text field of the record inside its field.
void TerminateExtensionRecord(GExtensionRecord& record);
// The elements of an extension list (987 or 997); none for the lone index-100 placeholder.
bool IsExtensionPlaceholderList(const MPersistentObject* list);
// The index (995) of a list element, or -1.
int ExtensionIndexOf(const MPersistentObject* element);

// The UI library's installer: the one GExtensionTable calls in this library.
class GUIExtensionInstaller : public GExtensionInstaller {
 public:
  int Install(GExtensionHost* device, const char* name) override;
  int Remove(GExtensionHost* device, const char* name) override;

  // Merges the trays and bins of the extension into the printer's stored paper-handling pool
  // and maps, or takes them out again; the status of the lists' calls and of the merge.
  // Nothing is stored unless the whole merge succeeds.
  static int MergeExtensionPaper(GDevice& device, const GExtensionInstallInterface& calls,
                                 const GExtensionRecord& record, uint16_t pdlKind);
  static int RemoveExtensionPaper(GDevice& device, const GExtensionInstallInterface& calls,
                                  const GExtensionRecord& record, uint16_t pdlKind);
  // The language the printer speaks, as the install calls are told.
  static uint16_t PdlKind(const GDevice& device);

 private:
  // Removes the listed extension whose library NAME no longer loads, from its list entry.
  static int RemoveRecorded(GExtensionHost* device, const char* name);
};
