// The parts of the Corvane 9100 model, each built by its own file: media (c9100_media.cpp),
// paper handling (c9100_paper.cpp), the PJL writer (c9100_pjl.cpp), settings and printer
// attributes (c9100_settings.cpp).
#pragma once

#include "engine/core/attribute_composite.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/configuration.h"
#include "engine/core/pjl.h"
#include "engine/core/resource_mapping.h"

#include <cstdint>
#include <vector>

class GPcl5e;
class GPostScript;
class GTamsel;

namespace corvane9100 {

// Where a value of the model comes from: the printer's documentation (given) or a choice made
// for this model where the documentation names the setting but not its value (chosen).  Every
// table row carries one, so that data/corvane9100.md and the code say the same.
enum class Origin { given, chosen };

// Paper codes of the printer's media.
constexpr int16_t kLetter = 1;
constexpr int16_t kExecutive = 2;
constexpr int16_t kLegal = 6;
constexpr int16_t kEnvelopeCom10 = 8;
constexpr int16_t kEnvelopeMonarch = 9;
constexpr int16_t kEnvelopeC5 = 10;
constexpr int16_t kEnvelopeDL = 11;
constexpr int16_t kEnvelopeB5 = 12;
constexpr int16_t kA4 = 23;
constexpr int16_t kA5 = 24;
constexpr int16_t kB5Jis = 25;
constexpr int16_t kLargestPaper = 17384;
constexpr int16_t kSmallestPaper = 17385;
// The alternative limits, taken when the tray that setting 977 names is not installed.
constexpr int16_t kAlternativeLargestPaper = 17386;
constexpr int16_t kAlternativeSmallestPaper = 17387;
// Sizes larger than the printer takes, in the media pool at 600 dpi only: the user interface
// offers them for "Print Document On" and for booklets.
constexpr int16_t kTabloid = 21;
constexpr int16_t kA3 = 22;

// Tray ids (settings 258, 263, 921): the printer picture's areas select these.
constexpr int16_t kTray2 = 1;
constexpr int16_t kTray3Of250Sheets = 3;
constexpr int16_t kTray3Of500Sheets = 4;
constexpr int16_t kTray1 = 6;
constexpr int16_t kFormSource = 15;
constexpr int16_t kTrayByPaperType = 19;
// Trays of the optional input accessories.
constexpr int16_t kEnvelopeFeederTray = 5;
constexpr int16_t kSecondFeederTray = 13;
constexpr int16_t kLargeInputTray = 20;
constexpr int16_t kFirstTowerTray = 21;  // a tower's trays count up from here (21-26)

// Output bin ids (setting 248).
constexpr int16_t kTopBin = 1;
constexpr int16_t kRearBin = 2;
constexpr int16_t kStaplerBin = 3;
constexpr int16_t kMailboxStaplerBin = 4;  // of the "DBM-80" accessory
// The watermark pages (job attribute 382) when no watermark is chosen: 0 every page, 1 the
// first, 2 none.
constexpr int16_t kNoWatermarkPages = 2;
constexpr int16_t kHighCapacityFaceDown = 5;
constexpr int16_t kHighCapacityFaceUp = 6;
constexpr int16_t kFirstMailboxBin = 13;  // accessory bins count up from here (13-17)

// One paper size of the printer.
struct PaperRow {
  int16_t code;
  const char* name;     // the media name shown to users
  const char* pjlName;  // the PJL PAPER= word
  uint16_t widthMils;   // 1/1000 inch
  uint16_t heightMils;
  int16_t windowsForm;  // the built-in Windows form number, 0 for none
  bool duplex;          // the duplex unit takes it
  Origin origin;        // of code and PJL word; sizes are the paper standards'
};
const PaperRow* PaperTable(size_t& count);

// The media-type name of a paper type (setting 907, the media-type code that keys the PJL
// writer's temperature words), or null for a code the model has no type for.
const char* PaperTypeName(int16_t code);

// Media pool (printer attribute 189): every size at both orientations and every resolution.
GAttribute* BuildMediaPool();
// The alternative media pool (printer attribute 195) that GDI is offered while margins are
// emulated (setting 711): the same sizes printable to the edge.
GAttribute* BuildMarginlessMediaPool();
// Windows form number to paper code (data-file item 191).
GResourceMappingList* BuildFormMediaMap();
// Paper codes of the printer's own media (printer attribute 192 as the device reads it; the PJL
// writer's list of the same key, nested after it, names them).
MPersistentComposite* BuildDeviceMediaIds();
// Paper codes the duplex unit takes (printer attribute 188).
GAttributeComposite* BuildDuplexPaperIds();

// Paper-handling devices (item 90 of the device settings 228) with their trays and bins.
GAttributeComposite* BuildPaperHandlingDevices();
// The input trays of every paper-handling device, standard and optional, in device order.
struct TrayInfo {
  int16_t id;
  bool standard;
};
std::vector<TrayInfo> AllTrays();
// Windows bin number to tray id (data-file item 84).
GResourceMappingList* BuildOSTrayMap();
// Tray id to the printer's paper-source code (printer attribute 85).
MPersistentObject* BuildPdlTrayMap();

// The PJL writer (key 106) with its configuration.
GPJL* BuildPjlWriter();
// Resolutions (configuration item 206).
GAttributeComposite* BuildResolutions();

// The PCL 5e generator (printer child 101) with its page sizes, media types and dither matrices.
GPcl5e* BuildPcl5eGenerator();
// The PCL XL generator (printer child 101 of the PCL XL variant) with its media sources and sizes,
// protocol level and personality.
GTamsel* BuildTamselGenerator();

// The glyph set of the Windows Latin 1 characters that the printer's resident fonts hold, in the
// form a device-font list keeps under an encoding (c9100_settings.cpp).
RWCString BuildWindowsLatin1GlyphSet();
// The PostScript generator (printer child 101 of the PostScript variant) with its tray codes,
// paper names, base fonts, snippets, set-up lines and personality.
GPostScript* BuildPostScriptGenerator();
// The job values the PostScript generator reads, added to the variant's document defaults and
// job attributes.
void AddPostScriptJobValues(GState& defaultState, GConfiguration& printerAttributes);
// The colour variants (c9100_colour.cpp): a colour printer whose jobs ask for colour, and for a
// PCL XL printer JPEG photographs and delta rows (pclXl).
void AddColourValues(GConfiguration& printerAttributes, bool pclXl);
// Tells the device that the generator scales outlines unevenly and mirrors them (capability
// set 127, bit 20), as PCL XL's character scale and PostScript's font matrix do.
void AllowStretchedOutlines(GConfiguration& printerAttributes);
// The dither matrices every generator takes (configuration item 330).
MPersistentComposite* BuildDitherMatrices();

// The items the user interface reads (c9100_ui.cpp): the device settings that discovery
// updates (printer attribute 228, holding item 90), the printer attributes of the property
// pages, and their additions to the job attributes (364), the printer options (365), the
// stream options (366) and the default settings (359).
GAttributeComposite* BuildDeviceSettings();
void AddUiPrinterAttributes(GConfiguration& attributes);
void AddUiJobAttributes(GAttributeComposite& job);
void AddUiPrinterOptions(GAttributeComposite& options);
void AddUiDefaultSettings(GAttributeComposite& settings);
// Item 368 of the default settings: the installed extensions, none yet.
GAttributeComposite* BuildExtensionList();
// The document settings of the default state that the property pages need.
void AddUiDocumentDefaults(GState& document);

// The printer peripheral's own default state (document, page and graphics states).
GState* BuildPrinterDefaultState();
// The printer peripheral's own configuration: the printer attributes.
GConfiguration* BuildPrinterAttributes();

}  // namespace corvane9100
