// For authors of driver extensions: the blocks an extension library fills and the calls the UI
// library makes of it.  An extension library lives in the driver directory and exports
//   extern "C" uint16_t QXExt_QueryInterface(uint16_t interfaceId, void* block);
// asked with kExtensionInstallInterfaceId it fills a GExtensionInstallInterface, with
// kExtensionPageInterfaceId a GExtensionPageInterface; it answers 0 when it filled the block.
// (The rendering side asks the module that entry 992 names for interface id 2, see
// engine/core/extension_table.h.)
//
// Blocks that hold pointers keep their fields in this order at this build's natural widths:
// on a 64-bit build the install block is 48 bytes, the page block 16, a tray or bin group
// record and a tray entry 16 and a bin entry 24.  The record is 276 bytes on every build.
#pragma once

#include "os/win32/compstui.h"

#include <cstddef>
#include <cstdint>

constexpr uint16_t kExtensionInstallInterfaceId = 0;
constexpr uint16_t kExtensionPageInterfaceId = 1;

// What the describe call fills: the extension's texts, cut to their fields with the NUL inside.
struct GExtensionRecord {
  char name[40];          // 988
  char identifier[40];    // 989: the name the settings calls take
  char version[32];       // 990
  int32_t flags;          // 996: kExtensionFlag* bits
  char uiModuleName[30];  // 991: the library whose pages the document sheet shows
  char moduleName[30];    // 992: the module the rendering side loads (flag 8)
  char support[40];       // 993
  char note[60];          // 994
};
static_assert(sizeof(GExtensionRecord) == 276, "the extension record is 276 bytes");
static_assert(offsetof(GExtensionRecord, flags) == 112 && offsetof(GExtensionRecord, uiModuleName) == 116 &&
                  offsetof(GExtensionRecord, moduleName) == 146 && offsetof(GExtensionRecord, support) == 176 &&
                  offsetof(GExtensionRecord, note) == 216,
              "the record's fields lie at their fixed offsets");

enum : int32_t {
  kExtensionFlagTrays = 1,         // the get-trays call gives input trays
  kExtensionFlagBins = 2,          // the get-bins call gives output bins
  kExtensionFlagPages = 4,         // the page interface gives document-sheet pages
  kExtensionFlagRenderModule = 8,  // moduleName is required and loaded by the rendering side
};

// The page-description language the printer speaks, handed to the install calls.
enum : uint16_t {
  kExtensionPdlOther = 0,
  kExtensionPdlPcl5e = 11,
  kExtensionPdlPclXL = 12,
};

// Tray and bin lists: one group record per unit, each followed directly by its entries, then
// the next group record.  The count handed back is the number of groups.  A tray entry's id t
// becomes tray id t + 28 (trays up to 47); a bin entry's id b becomes bin id b + 41 (bins up to
// 70, named to the printer up to 59).
struct GExtensionTrayGroup {
  const char* name;  // the unit's name
  uint16_t count;    // entries that follow
  uint16_t reserved;
};
struct GExtensionTrayEntry {
  const char* name;
  uint16_t trayId;
  uint16_t pdlTrayCode;  // the source code the printer language selects the tray by
};
struct GExtensionBinGroup {
  const char* name;
  uint16_t count;
  uint16_t reserved;
};
struct GExtensionBinEntry {
  const char* name;
  uint16_t binId;
  uint16_t reserved;
  const char* pjlBinName;  // the bin's name in the PJL job header
};

// The install interface (interface id 0); any entry may be null.  Statuses are 0 for success.
typedef uint16_t (*GExtensionDescribe)(GExtensionRecord* record, uint16_t pdlKind);
typedef uint16_t (*GExtensionGetTrays)(const void** list, uint16_t* groupCount, uint16_t pdlKind);
typedef uint16_t (*GExtensionGetBins)(const void** list, uint16_t* groupCount, uint16_t pdlKind);
typedef void (*GExtensionInstalled)();
typedef void (*GExtensionRemoved)();
// The default settings string (at most 50 bytes, no NUL needed); the second argument is not read.
typedef uint16_t (*GExtensionGetDefaults)(const char** data, const void** reserved, uint16_t* length);
struct GExtensionInstallInterface {
  GExtensionDescribe describe;
  GExtensionGetTrays getTrays;
  GExtensionGetBins getBins;
  GExtensionInstalled installed;
  GExtensionRemoved removed;
  GExtensionGetDefaults getDefaults;
};

// The query function the UI library hands a page procedure: interface id 50 fills three
// entries, in this order, that take the manager handed along.
typedef uint16_t (*GExtensionUIQuery)(uint16_t interfaceId, void** functions);
typedef uint16_t (*GExtensionUIGetValue)(uint16_t valueId, uint16_t* value, void* manager);
typedef uint16_t (*GExtensionUIGetSettings)(char* buffer, uint16_t length, const char* identifier, void* manager);
typedef uint16_t (*GExtensionUISetSettings)(const char* data, uint16_t length, const char* identifier, void* manager);
constexpr uint16_t kExtensionUIInterfaceId = 50;

// One page the extension adds to the document sheet; the template is one of the extension
// library's own dialog templates (its resources), the flags PROPSHEETPAGEW's.
struct GExtensionPageDescriptor {
  DWORD flags;
  DWORD unused;
  LPCWSTR dialogTemplate;
  DLGPROC dialogProcedure;
};

// The page interface (interface id 1).  With null descriptors the page procedure only sets the
// count; otherwise it fills that many descriptors.
typedef uint16_t (*GExtensionPageProcedure)(uint16_t* count, GExtensionPageDescriptor* descriptors,
                                            GExtensionUIQuery query, void* manager);
typedef uint16_t (*GExtensionPageRelease)(void* manager);
struct GExtensionPageInterface {
  GExtensionPageProcedure pageProcedure;
  GExtensionPageRelease release;
};

typedef uint16_t (*GExtensionLibraryQuery)(uint16_t interfaceId, void* block);
