// The trees in which the engine reads its attribute keys, and the table of what it reads in
// each.  A printer model must put every key where the engine reads it: a setting written in
// the document settings and read in the job attributes has no effect.  The model test walks
// the shipped driver data file with this table; a key the model leaves out on purpose names
// the default the engine takes without it.
#pragma once

#include "engine/core/attribute_keys.h"

#include <cstdint>

enum class SettingTree {
  kDataFile,           // the data file's top-level composite
  kPrinterPeripheral,  // the printer peripheral's children
  kDocumentState,      // the printer's default document state: the job's document settings
  kPageState,          // the printer's default page state: the job's page settings
  kPrinterAttributes,  // the printer's configuration, its sub-peripherals' merged in
  kPrinterDefaults,    // printer attribute 359: the defaults of the job settings' items
  kJobAttributes,      // item 364 of the job settings
  kPrinterOptions,     // item 365 of the job settings
  kStreamOptions,      // item 366 of the job settings
  kGeneratorConfiguration,
  kPjlConfiguration,
};

// One key the engine reads: in its tree, directly or inside the group `parent` of that tree
// (0 for none).  absentDefault is null when the model must hold the key; otherwise the model
// leaves it out and the text says what the engine does without it.
struct EngineRead {
  SettingTree tree;
  int32_t parent;
  int32_t key;
  const char* absentDefault;
};

namespace enginereads {

using namespace keys;
using T = SettingTree;

constexpr EngineRead kTable[] = {
    // The driver server's four items.
    {T::kDataFile, 0, datafile::kPeripheralTree, nullptr},
    {T::kDataFile, 0, datafile::kFormMediaMap, nullptr},
    {T::kDataFile, 0, datafile::kOSTrayMap, nullptr},
    {T::kDataFile, 0, datafile::kResourceMappings, nullptr},
    {T::kPrinterPeripheral, 0, peripherals::kGenerator, nullptr},
    {T::kPrinterPeripheral, 0, peripherals::kPjlWriter, nullptr},

    // The document settings: the filters, the generators, the DEVMODE and the device.
    {T::kDocumentState, 0, document::kPrinterCopies, nullptr},
    {T::kDocumentState, 0, document::kResolution, nullptr},
    {T::kDocumentState, document::kResolution, resolution::kX, nullptr},
    {T::kDocumentState, document::kResolution, resolution::kY, nullptr},
    {T::kDocumentState, document::kResolution, resolution::kDepth, nullptr},  // the PJL bit depth
    {T::kDocumentState, 0, document::kDuplex, nullptr},
    {T::kDocumentState, 0, document::kMedium, nullptr},
    {T::kDocumentState, 0, document::kOrientation, nullptr},
    {T::kDocumentState, 0, document::kPagesPerSheetGroup, nullptr},
    {T::kDocumentState, document::kPagesPerSheetGroup, document::kPagesPerSheet, nullptr},
    {T::kDocumentState, document::kPagesPerSheetGroup, document::kPageBorders, nullptr},
    {T::kDocumentState, document::kPagesPerSheetGroup, document::kPageOrder, nullptr},
    {T::kDocumentState, 0, document::kScalePercent, nullptr},
    {T::kDocumentState, 0, document::kFitToSize, nullptr},
    {T::kDocumentState, 0, document::kScaleToFit, nullptr},
    {T::kDocumentState, 0, document::kFitPaperCode, nullptr},
    {T::kDocumentState, 0, document::kEmulateMargins, nullptr},
    {T::kDocumentState, 0, document::kSymmetricMargins, nullptr},
    {T::kDocumentState, 0, document::kDuplexFit, nullptr},
    {T::kDocumentState, 0, document::kBooklet, nullptr},
    {T::kDocumentState, 0, document::kBookletPaper, nullptr},
    {T::kDocumentState, 0, document::kBookletSheetOrder, nullptr},
    {T::kDocumentState, 0, document::kBookletMedium, "made by the device from 280 when 279 is 1 or 2"},
    {T::kDocumentState, 0, document::kReverseOrder, nullptr},
    {T::kDocumentState, 0, document::kManualDuplexRequest, nullptr},
    {T::kDocumentState, 0, document::kPaperType, nullptr},
    {T::kDocumentState, 0, document::kPaperCode, "the paper of the medium 259; a DEVMODE's paper size sets it"},
    {T::kDocumentState, 0, document::kCustomWidth, "none: only a custom paper from the DEVMODE carries a size"},
    {T::kDocumentState, 0, document::kCustomLength, "none: only a custom paper from the DEVMODE carries a size"},
    {T::kDocumentState, 0, document::kTrayName, "the source is the tray id 258 of the job attributes"},
    {T::kDocumentState, 0, document::kFitTargetMedium, "made by the device from 272 when 270 is on"},
    {T::kDocumentState, 0, document::kColorMode, "0: monochrome, colours printed as grey"},
    {T::kDocumentState, 0, document::kIcmMethod, nullptr},  // the DEVMODE's ICM method and intent
    {T::kDocumentState, 0, document::kIcmIntent, nullptr},
    {T::kDocumentState, 0, document::kBackCover, nullptr},
    {T::kDocumentState, 0, document::kBackCoverTray, nullptr},
    {T::kDocumentState, 0, document::kScalePatterns, nullptr},
    {T::kDocumentState, 0, document::kEdgeToEdge,
     "no edge-to-edge printing (the PCL 5e logical page comes from its capability 12)"},
    {T::kDocumentState, 0, document::kBinding, "no ESC&b#F; PCL XL sends no device halftone"},
    {T::kDocumentState, 0, document::kPrintMode, "no ESC*o#M"},
    {T::kDocumentState, 0, document::kFontMemory, "the printer memory stays at its default"},
    {T::kDocumentState, 0, document::kRawJobStrings, "nothing written unchanged at job start and end"},
    {T::kDocumentState, 0, document::kPjlLines, "no extra PJL lines"},
    {T::kDocumentState, 0, document::kFirstMediaType, "the PostScript set-up lines of 607 are not chosen"},
    {T::kDocumentState, 0, document::kLaterMediaType, "the PostScript set-up lines of 609 are not chosen"},
    {T::kDocumentState, 0, document::kUserName, "the document-event escape fills it in"},
    {T::kDocumentState, 0, document::kComputerName, "the document-event escape fills it in"},
    {T::kDocumentState, 0, document::kDomainName, "the document-event escape fills it in"},
    {T::kPageState, 0, page::kCopies, nullptr},

    // The PJL writer, in the document settings.
    {T::kDocumentState, 0, document::kPjlSwitch, "PJL is written for every job"},
    {T::kDocumentState, 0, document::kJobContext, "the first comment says \"Context data is not available\""},
    {T::kDocumentState, 0, document::kPanelMessage, "no front-panel message"},
    {T::kDocumentState, 0, document::kPanelMessageKind, "a ready message"},
    {T::kDocumentState, 0, document::kDateTemplates, "no date and time lines"},
    {T::kDocumentState, 0, document::kCleaningPage, "no cleaning page"},
    {T::kDocumentState, 0, document::kStapleOption, "no staple option line"},
    {T::kDocumentState, 0, document::kPrivateJob, "no private-job lines"},
    {T::kDocumentState, 0, document::kHoldUser, "a held job's user is \"?\""},
    {T::kDocumentState, 0, document::kHoldJobName, "a held job's name is empty"},
    {T::kDocumentState, 0, document::kHoldPin, "a held job has no PIN"},
    {T::kDocumentState, 0, document::kBitsPerPixelFlags, "the bit-depth line follows the printer's resolutions"},
    {T::kDocumentState, 0, document::kPrintOnBack, "no print-on-back line"},
    // What the pages choose for the job header.
    {T::kDocumentState, 0, document::kLiteralPjl, nullptr},
    {T::kDocumentState, 0, document::kStapling, nullptr},
    {T::kDocumentState, 0, document::kThermalBinder, nullptr},
    {T::kDocumentState, 0, document::kTemperatureSelector, nullptr},
    {T::kDocumentState, 0, document::kBookletMaker, nullptr},
    {T::kDocumentState, 0, document::kEdgeSmoothing, nullptr},
    {T::kDocumentState, 0, document::kTonerSaving, nullptr},
    {T::kDocumentState, 0, document::kOutputBin, nullptr},
    {T::kDocumentState, 0, document::kPageProtection, nullptr},
    {T::kDocumentState, 0, document::kJobRetention, nullptr},

    // The PostScript generator's own settings, read at the document start in the document
    // settings; a model of another language leaves them out.
    {T::kDocumentState, 0, postscript::kEightBit, "PostScript only: 8-bit data mode off"},
    {T::kDocumentState, 0, postscript::kMirror, "PostScript only: pages not mirrored"},
    {T::kDocumentState, 0, postscript::kNegative, "PostScript only: pages not negative"},
    {T::kDocumentState, 0, postscript::kLeadingCtrlD, "PostScript only: no Ctrl-D before the job"},
    {T::kDocumentState, 0, postscript::kTrailingCtrlD, "PostScript only: no Ctrl-D after the job"},
    {T::kDocumentState, 0, postscript::kAscii85, "PostScript only: the writer's data mode"},
    {T::kDocumentState, 0, postscript::kErrorHandler, "PostScript only: no error-handler resource"},

    // The job attributes: the DEVMODE's copies, collation and source, and the device's job set-up.
    {T::kJobAttributes, 0, job::kSource, nullptr},
    {T::kJobAttributes, 0, job::kLaterSource, nullptr},
    {T::kJobAttributes, 0, job::kOwnFirstPageSource, nullptr},
    {T::kJobAttributes, 0, job::kCopies, nullptr},
    {T::kJobAttributes, 0, job::kCollate, nullptr},
    {T::kJobAttributes, 0, document::kFirstMediaType, nullptr},
    {T::kJobAttributes, 0, document::kLaterMediaType, nullptr},
    {T::kJobAttributes, 0, pages::kPaperTypeName, nullptr},         // the Paper tab's type, printed before 605
    {T::kJobAttributes, 0, pages::kOtherPaperTypeName, nullptr},    // and before 608
    {T::kJobAttributes, 0, document::kRenderMode, nullptr},         // 0: from the application flags, else direct
    {T::kJobAttributes, 0, document::kTrueTypeAsBitmaps, nullptr},  // the device's text mode
    {T::kJobAttributes, 0, document::kAllTextBlack, nullptr},
    {T::kJobAttributes, 0, document::kColorMode, "the device's colour mode 0"},
    {T::kJobAttributes, 0, document::kImageCompression, "PCL XL images run-length encoded (the generator's 1)"},
    {T::kJobAttributes, 0, document::kCompressionMode, "PCL XL image compression from 297 alone"},
    {T::kJobAttributes, 0, document::kGreyConversion, "no grey conversion copied into the document"},
    {T::kJobAttributes, 0, job::kTumbleMode, "PostScript tumble from the printer value 958"},
    {T::kJobAttributes, 0, job::kSecondDuplex, "no second duplex mode"},
    // The device copies these into the document settings for a PostScript generator.
    {T::kJobAttributes, 0, postscript::kHalftoneOff, "PostScript only: the halftone block on"},
    {T::kJobAttributes, 0, postscript::kScreenFrequency, "PostScript only: the writer's 106.0 lines per inch"},
    {T::kJobAttributes, 0, postscript::kScreenAngle, "PostScript only: the writer's 45.0 degrees"},
    {T::kJobAttributes, 0, job::kPeripheralSet, nullptr},
    {T::kJobAttributes, job::kPeripheralSet, job::kPeripheralKind, nullptr},
    {T::kJobAttributes, job::kPeripheralSet, job::kPeripheralSource, nullptr},
    {T::kJobAttributes, job::kPeripheralSet, job::kPeripheralName, nullptr},

    // The printer options and the stream options.
    {T::kPrinterOptions, 0, options::kPrinterModel, nullptr},
    {T::kPrinterOptions, 0, options::kBaseMemory, nullptr},
    {T::kPrinterOptions, 0, options::kDuplexUnit, nullptr},
    {T::kPrinterOptions, 0, options::kCollation, nullptr},
    {T::kPrinterOptions, 0, options::kOptionalSource, nullptr},
    // The job values read these three in the printer options.
    {T::kPrinterOptions, 0, pages::kJobStorage, nullptr},
    {T::kPrinterOptions, 0, options::kEdgeToEdgeCapability,
     "the job values report that the printer cannot print edge to edge"},
    {T::kPrinterOptions, 0, options::kMemoryKB, nullptr},
    {T::kPrinterOptions, 0, options::kForceDocumentCopies,
     "the printer makes the copies only when the job asks for collation"},
    {T::kPrinterOptions, 0, job::kStoredPeripherals, "no stored peripherals"},
    {T::kStreamOptions, 0, streamoptions::kTaggedStream, nullptr},
    {T::kStreamOptions, 0, streamoptions::kQualityPresets, nullptr},

    // The printer's default settings.
    {T::kPrinterDefaults, 0, settings::kJobAttributes, nullptr},
    {T::kPrinterDefaults, 0, settings::kPrinterOptions, nullptr},
    {T::kPrinterDefaults, 0, settings::kStreamOptions, nullptr},
    {T::kPrinterDefaults, 0, settings::kPrinterItem368, nullptr},
    {T::kPrinterDefaults, 0, settings::kCustomSizes, nullptr},
    {T::kStreamOptions, 0, streamoptions::kWatermarks, nullptr},
    {T::kPrinterDefaults, 0, settings::kFormToTrayDatabase, nullptr},

    // The printer attributes.
    {T::kPrinterAttributes, 0, printer::kDeviceSettings, nullptr},
    {T::kPrinterAttributes, printer::kDeviceSettings, options::kMemory, nullptr},
    {T::kPrinterAttributes, printer::kDeviceSettings, options::kDuplexUnit, nullptr},
    {T::kPrinterAttributes, printer::kDeviceSettings, printer::kCollationSupported, nullptr},
    {T::kPrinterAttributes, 0, printer::kColorFollowsCapability, nullptr},
    {T::kPrinterAttributes, 0, printer::kIcm, nullptr},
    {T::kPrinterAttributes, 0, printer::kColorCapability, nullptr},
    {T::kPrinterAttributes, 0, printer::kTurnedLandscape, nullptr},
    {T::kPrinterAttributes, 0, printer::kPrinterValue958, nullptr},
    {T::kPrinterAttributes, 0, printer::kExtensionsOn, nullptr},
    {T::kPrinterAttributes, 0, printer::kMaxCopies, nullptr},
    {T::kPrinterAttributes, printer::kDeviceSettings, printer::kMemoryRange, nullptr},
    {T::kPrinterAttributes, 0, printer::kMarginAcross, nullptr},
    {T::kPrinterAttributes, 0, printer::kMarginDown, nullptr},
    {T::kPrinterAttributes, 0, printer::kSingleMargins, nullptr},
    {T::kPrinterAttributes, printer::kSingleMargins, printer::kLeftMargin, nullptr},
    {T::kPrinterAttributes, printer::kSingleMargins, printer::kTopMargin, nullptr},
    {T::kPrinterAttributes, printer::kSingleMargins, printer::kRightMargin, nullptr},
    {T::kPrinterAttributes, printer::kSingleMargins, printer::kBottomMargin, nullptr},
    {T::kPrinterAttributes, 0, printer::kTechnology, nullptr},
    {T::kPrinterAttributes, 0, printer::kFileName, nullptr},
    {T::kPrinterAttributes, 0, printer::kOrientations, nullptr},
    {T::kPrinterAttributes, 0, printer::kCapabilitySets, nullptr},
    {T::kDocumentState, 0, postscript::kFormsOffered, "no variable-data forms (a PostScript printer's setting)"},
    {T::kPrinterAttributes, 0, printer::kMediaPool, nullptr},
    {T::kPrinterAttributes, 0, printer::kAlternativeMediaPool, nullptr},
    {T::kPrinterAttributes, 0, printer::kDeviceMediaIds, nullptr},
    {T::kPrinterAttributes, 0, printer::kPdlTrayMap, nullptr},
    {T::kPrinterAttributes, 0, printer::kStreamTemplate, nullptr},
    {T::kPrinterAttributes, 0, printer::kDeviceFontLists, nullptr},
    {T::kPrinterAttributes, 0, settings::kPrinterDefaults, nullptr},
    {T::kPrinterAttributes, printer::kDeviceSettings, printer::kPaperHandlingDevices, nullptr},
    {T::kPrinterAttributes, 0, printer::kResolutions, nullptr},
    {T::kPrinterAttributes, 0, printer::kPjlBinMap, nullptr},
    {T::kPrinterAttributes, 0, printer::kQuickSets, nullptr},

    // The PCL 5e generator's configuration.
    {T::kGeneratorConfiguration, 0, generator::kPaperSizes, nullptr},
    {T::kGeneratorConfiguration, 0, generator::kMediaTypes, nullptr},
    {T::kGeneratorConfiguration, 0, printer::kDitherMatrices, nullptr},

    // The PJL writer's configuration.
    {T::kPjlConfiguration, 0, pjl::kPaperNames, nullptr},
    {T::kPjlConfiguration, 0, printer::kPjlBinMap, nullptr},
    {T::kPjlConfiguration, 0, pjl::kTemperatureWords, nullptr},
    {T::kPjlConfiguration, 0, pjl::kTemperatureVariables, nullptr},
};

}  // namespace enginereads
