// The attribute keys of the system, one namespace per tree.  A key names an item only inside its
// parent: 442 is edge-to-edge printing in the document settings and the name of a stored
// peripheral inside a job peripheral, so each tree has its own names.  One meaning has one name;
// where a number means two things in two trees, both names exist and the second one says so.
// setting_trees.h lists which of these the engine reads and in which tree.
#pragma once

#include <cstdint>

namespace keys {

// The driver data file's top-level composite: the items the driver server hands to a device.
namespace datafile {
constexpr int32_t kPeripheralTree = 353;
constexpr int32_t kFormMediaMap = 191;  // Windows form number -> paper code
constexpr int32_t kOSTrayMap = 84;      // Windows bin number -> tray id
constexpr int32_t kResourceMappings = 194;
}  // namespace datafile

// Children of the peripheral tree and of the printer peripheral.  Page filters are keyed by
// their class ids.
namespace peripherals {
constexpr int32_t kPrinter = 76;
constexpr int32_t kGenerator = 101;
constexpr int32_t kPjlWriter = 106;
}  // namespace peripherals

// Every peripheral's own items and the states of its default state.
namespace peripheral {
constexpr int32_t kDefaultState = 243;
constexpr int32_t kConfiguration = 198;
constexpr int32_t kGraphicsState = 244;  // also the graphics bundle
constexpr int32_t kDocumentState = 246;
constexpr int32_t kPageState = 256;
}  // namespace peripheral

// The items of the job settings (360) and of the printer's default settings (printer attribute
// 359, the same items as the printer stores them).
namespace settings {
constexpr int32_t kPrinterDefaults = 359;
constexpr int32_t kJob = 360;
constexpr int32_t kDocument = 362;  // made from the document state
constexpr int32_t kPage = 363;      // made from the page state
constexpr int32_t kJobAttributes = 364;
constexpr int32_t kPrinterOptions = 365;  // the device options kept in printer data
constexpr int32_t kStreamOptions = 366;   // how the DEVMODE's settings blob is written
constexpr int32_t kPrinterItem368 = 368;  // printer-wide, kept in printer data like 365 and 366
constexpr int32_t kCustomSizes = 276;     // the job's custom media
constexpr int32_t kSetAside = 283;        // left out of the DEVMODE
constexpr int32_t kFormToTrayDatabase = 510;
constexpr int32_t kResourceMappings = 701;  // the job's own resource mappings
constexpr int32_t kTrayNames = 193;         // the user's tray names: tray name (string) -> tray id
// The settings stream's private record keys (the stream's own numbering, not attribute keys).
constexpr int32_t kPrinterOptionsCopy = 0x4000005C;
// The same number keys another thing in printer data: the pool of the stored quick sets.
constexpr int32_t kStoredQuickSets = 0x4000005C;
constexpr int32_t kJobCustomSize = 0x40000019;
// A key the settings stream takes in any record, whatever the record holds.
constexpr int32_t kAcceptedAnywhere = 0x0A5B1718;
}  // namespace settings

// Inside item 366.
namespace streamoptions {
constexpr int32_t kTaggedStream = 940;    // 1: the tagged settings stream, else the kit's persistence
constexpr int32_t kQualityPresets = 903;  // DEVMODE print quality -> resolution (a printer list)
constexpr int32_t kWatermarks = 378;      // the watermark list, one keys::watermark::kItem each
}  // namespace streamoptions

// The document settings: the printer's default document state (246) and the job's item 362.
namespace document {
constexpr int32_t kPrinterCopies = 247;  // copies the printer makes
constexpr int32_t kOutputBin = 248;
constexpr int32_t kResolution = 249;  // a resolution record (keys::resolution)
constexpr int32_t kEdgeSmoothing = 250;
constexpr int32_t kPageProtection = 251;
constexpr int32_t kTonerSaving = 252;
constexpr int32_t kDuplex = 253;  // 0 one side, 1 long edge, 2 short edge
constexpr int32_t kRenderMode = 255;
constexpr int32_t kMedium = 259;  // the GMedia of the job's paper
constexpr int32_t kPaperCode = 260;
constexpr int32_t kTrayName = 261;
constexpr int32_t kOrientation = 265;         // degrees: 0, 90, 180, 270
constexpr int32_t kPagesPerSheetGroup = 329;  // holds 266, 267 and 268
constexpr int32_t kPagesPerSheet = 266;
constexpr int32_t kPageBorders = 267;
constexpr int32_t kPageOrder = 268;
constexpr int32_t kScalePercent = 269;
constexpr int32_t kFitToSize = 270;  // "Print Document On"
constexpr int32_t kScaleToFit = 271;
constexpr int32_t kFitPaperCode = 272;
constexpr int32_t kFitTargetMedium = 273;
constexpr int32_t kScalePatterns = 277;  // the raster flag of the PCL generators
constexpr int32_t kBooklet = 279;        // also the stored-pages request
// The booklet's paper and the medium the device makes of it when 279 is 1 or 2.
constexpr int32_t kBookletPaper = 280;
constexpr int32_t kBookletMedium = 281;
constexpr int32_t kBookletSheetOrder = 288;  // 1: the innermost sheet first
constexpr int32_t kJobRetention = 287;
constexpr int32_t kTrueTypeAsBitmaps = 293;  // the text mode
constexpr int32_t kColorMode = 296;
constexpr int32_t kImageCompression = 297;
constexpr int32_t kCompressionMode = 299;
constexpr int32_t kTintSelector = 304;
constexpr int32_t kFirstPageTint = 208;
constexpr int32_t kTintwise = 295;  // the colour attributes per object kind: halftone and colour-map choices
// A second set of colour attributes, whose first settings default one higher than kTintwise's.
constexpr int32_t kRaisedTintwise = 227;
constexpr int32_t kDeviceTransform = 601;  // non-zero: the PostScript generator draws in device space
constexpr int32_t kDitherType = 325;       // also the depth of a resolution record
constexpr int32_t kIcmMethod = 350;
constexpr int32_t kIcmIntent = 351;
constexpr int32_t kEdgeToEdge = 442;  // the logical-page flag of PCL 5e, the printable origin of PCL XL
constexpr int32_t kAllTextBlack = 585;
constexpr int32_t kFirstMediaType = 605;
constexpr int32_t kLaterMediaType = 608;
constexpr int32_t kReverseOrder = 710;  // 1: pages printed last first (they are then kept as stored pages)
constexpr int32_t kEmulateMargins = 711;
constexpr int32_t kSymmetricMargins = 713;
// 900 is two things in the document settings, by the generator that reads it: the PCL 5e
// binding (ESC&b#F) and the PCL XL device halftone.
constexpr int32_t kBinding = 900;
constexpr int32_t kDeviceHalftone = 900;
constexpr int32_t kPrintMode = 901;            // ESC*o#M
constexpr int32_t kManualDuplexRequest = 905;  // 1: manual duplex even where the duplex unit could print
constexpr int32_t kPaperType = 907;            // the paper type's index (Plain 0, Letterhead 2, Transparency 3, ...)
constexpr int32_t kGreyConversion = 910;       // the dither plane
constexpr int32_t kDitherId = 911;
constexpr int32_t kBackCover = 920;      // 0 none, 1 from the first page's tray, 2 from the tray in 921
constexpr int32_t kBackCoverTray = 921;  // the tray id of the back cover in mode 2
constexpr int32_t kFontMemory = 932;     // the printer memory the PCL generators give downloaded fonts
constexpr int32_t kUserName = 975;
constexpr int32_t kDuplexFit = 983;
constexpr int32_t kPjlLines = 985;
constexpr int32_t kRawJobStrings = 986;  // written unchanged at job start and end
constexpr int32_t kDomainName = 999;
constexpr int32_t kComputerName = 1000;
constexpr int32_t kCustomWidth = 1260;  // tenths of a millimetre
constexpr int32_t kCustomLength = 1261;
// What the PJL writer reads besides the settings above.
constexpr int32_t kPjlSwitch = 579;   // present and 0: no PJL for the job
constexpr int32_t kJobContext = 956;  // the text of the first comment
constexpr int32_t kPanelMessage = 800;
constexpr int32_t kPanelMessageKind = 801;  // non-zero: an operator message, else a ready message
constexpr int32_t kDateTemplates = 596;
constexpr int32_t kCleaningPage = 703;
constexpr int32_t kStapleOption = 289;
constexpr int32_t kPrivateJob = 290;
constexpr int32_t kHoldUser = 440;
constexpr int32_t kHoldJobName = 282;
constexpr int32_t kHoldPin = 284;
constexpr int32_t kBitsPerPixelFlags = 955;  // bit 0: 300 dpi, bit 1: 600 dpi at one bit
// 245 here is printing on the back side; in the printer options it allows manual duplex.
constexpr int32_t kPrintOnBack = 245;
// The property pages write these five under the same numbers (keys::pages): the model keeps
// them here, where the PJL writer reads them.
constexpr int32_t kLiteralPjl = 240;
constexpr int32_t kStapling = 278;
constexpr int32_t kThermalBinder = 612;        // the pages' long-staple switch
constexpr int32_t kTemperatureSelector = 931;  // picks the PJL variable list for the paper type 907
constexpr int32_t kBookletMaker = 982;
}  // namespace document

// The PostScript generator's own settings in the document settings.  570, 571 and 600 are other
// things in the job attributes (keys::job: the tumble mode, the second duplex mode and the
// device's second job word, which the device copies here as the application mode).
namespace postscript {
constexpr int32_t kBitmapFontMode = 570;
constexpr int32_t kTextDownloadMode = 571;
constexpr int32_t kEightBit = 574;
constexpr int32_t kMirror = 575;
constexpr int32_t kNegative = 576;
constexpr int32_t kLeadingCtrlD = 577;
constexpr int32_t kTrailingCtrlD = 578;
constexpr int32_t kAscii85 = 580;
constexpr int32_t kErrorHandler = 581;
constexpr int32_t kHalftoneOff = 582;
constexpr int32_t kScreenFrequency = 583;
constexpr int32_t kScreenAngle = 584;
constexpr int32_t kApplicationMode = 600;
constexpr int32_t kFormsOffered = 702;  // variable-data forms on the printer's disk offered
constexpr int32_t kPortraitFeed = 954;
}  // namespace postscript

// The page settings: the default page state (256) and the job's item 363.
namespace page {
constexpr int32_t kCopies = 257;  // copies of each page
}  // namespace page

// The job attributes (item 364): what the DEVMODE's copies, collation and source set.
namespace job {
constexpr int32_t kSource = 258;       // tray id of the first page
constexpr int32_t kLaterSource = 263;  // tray id of the other pages
constexpr int32_t kOwnFirstPageSource = 264;
constexpr int32_t kCopies = 291;
constexpr int32_t kCollate = 292;
constexpr int32_t kTumbleMode = 570;
constexpr int32_t kSecondDuplex = 571;
constexpr int32_t kSecondJobWord = 600;
constexpr int32_t kPeripheralSet = 379;
constexpr int32_t kPeripheralKind = 381;
constexpr int32_t kPeripheralSource = 382;
constexpr int32_t kPeripheralName = 383;
constexpr int32_t kStoredPeripherals = 384;
// Inside a stored peripheral of 384 (442 is edge-to-edge printing in the document settings).
constexpr int32_t kStoredPeripheralName = 442;
}  // namespace job

// A watermark: an item of the watermark list (streamoptions::kWatermarks), and the watermark a
// document start's item 379 describes (the choice: job::kPeripheralKind 0 and
// job::kPeripheralSource, the pages), as the watermark filter reads it.
namespace watermark {
constexpr int32_t kItem = 380;  // the composite of one watermark in the list
// The watermark's name, unique in the list; empty for the no-watermark item.  384 in the job
// attributes is job::kStoredPeripherals.
constexpr int32_t kName = 384;
constexpr int32_t kText = 385;
constexpr int32_t kFaceName = 386;
constexpr int32_t kCharacterSet = 387;
constexpr int32_t kStyle = 388;     // bit 0 bold, 1 italic, 2 underline, 3 strike-out
constexpr int32_t kUnedited = 389;  // always 0
constexpr int32_t kSize = 390;      // points
constexpr int32_t kWidth = 392;
constexpr int32_t kAngleMode = 393;    // 0 across, 1 up the diagonal, 2 upright, 3 down the diagonal, 4 kCustomAngle
constexpr int32_t kCustomAngle = 394;  // degrees
constexpr int32_t kOrientation = 396;
constexpr int32_t kAngle = 397;
constexpr int32_t kRed = 398;
constexpr int32_t kGreen = 399;
constexpr int32_t kBlue = 400;
constexpr int32_t kLevel = 403;
}  // namespace watermark

// The printer options (item 365, and the device settings 228 they are copied into).
namespace options {
constexpr int32_t kMemory = 201;  // KB
constexpr int32_t kPrinterDuplexes = 204;
constexpr int32_t kManualDuplex = 245;
constexpr int32_t kBaseMemory = 307;
constexpr int32_t kDuplexUnit = 308;
constexpr int32_t kCollation = 310;
constexpr int32_t kStapler = 311;
constexpr int32_t kOptionalSource = 315;  // the selected input unit's name
constexpr int32_t kSelectedOutputUnit = 316;
constexpr int32_t kFontDimm = 317;
constexpr int32_t kMonoText = 518;  // GDI is told of two colours
// 1: the printer makes the copies (document copies) even when the job does not ask for
// collation; it takes effect only where collation (310) is on.
constexpr int32_t kForceDocumentCopies = 451;
// What the job values report of the printer: whether it prints edge to edge (-1: it cannot)
// and its memory in KB (the printer attributes hold the model's own, printer::kMemoryKB).
constexpr int32_t kEdgeToEdgeCapability = 444;
constexpr int32_t kMemoryKB = 925;
constexpr int32_t kLargePaperScaling = 915;
constexpr int32_t kPrinterModel = 927;
// A stored option the device copies into device setting 1002; nothing else reads either.
constexpr int32_t kOption1001 = 1001;
constexpr int32_t kSetting1002 = 1002;
}  // namespace options

// The printer attributes: the printer peripheral's configuration (198).
namespace printer {
constexpr int32_t kOrientations = 205;
constexpr int32_t kPaperHandlingDevices = 90;
constexpr int32_t kPdlTrayMap = 85;  // tray id -> the language's source code
constexpr int32_t kPjlBinMap = 93;
constexpr int32_t kCapabilitySets = 112;
constexpr int32_t kFormCapabilityList = 750;  // inside 112: entry 0 turns the forms off, 1-11 their bits
// Inside 112: the capability set whose bit 0 lets TrueType go as bitmaps together with the layout
// options (pages per sheet, scaling, booklet).
constexpr int32_t kPageCapabilities = 135;
// The configuration's finishing group and, inside it, the item the Finishing page reads.
constexpr int32_t kFinishingGroup = 98;
constexpr int32_t kFinishingItem = 101;
constexpr int32_t kDuplexPaperIds = 188;
constexpr int32_t kMediaPool = 189;
constexpr int32_t kMedia = 190;  // a medium of a pool
constexpr int32_t kDeviceMediaIds = 192;
constexpr int32_t kAlternativeMediaPool = 195;
constexpr int32_t kMediaTypes = 196;
constexpr int32_t kMaxCopies = 199;
constexpr int32_t kMemoryRange = 202;  // printer memory in 10485-byte units
constexpr int32_t kDuplexValues = 203;
constexpr int32_t kResolutions = 206;  // resolution records
constexpr int32_t kSelectedOutputConfiguration = 213;
constexpr int32_t kDeviceSettings = 228;  // keys::options
constexpr int32_t kCollationSupported = 231;
constexpr int32_t kColorFollowsCapability = 294;
constexpr int32_t kIcm = 298;
constexpr int32_t kSingleMargins = 331;  // holds 332 to 335
constexpr int32_t kLeftMargin = 332;
constexpr int32_t kTopMargin = 333;
constexpr int32_t kRightMargin = 334;
constexpr int32_t kBottomMargin = 335;
constexpr int32_t kDitherMatrices = 330;
constexpr int32_t kColorCapability = 339;
// 369 is two things in this one tree: the user interface lists the printer models of the series
// from it (entries of 927, 307, 308 and 315), and the device applies quick sets from it (entries
// named by 370).  The shipped model holds the models; no entry has a 370, so no quick set
// matches.
constexpr int32_t kModels = 369;
constexpr int32_t kQuickSets = 369;
constexpr int32_t kQuickSetName = 370;  // inside a quick set; its settings are a 360
constexpr int32_t kLanguageName = 373;
constexpr int32_t kStreamTemplate = 375;
constexpr int32_t kStreamTemplateName = 376;
constexpr int32_t kFileName = 401;
constexpr int32_t kDeviceFontLists = 414;
constexpr int32_t kResidentFontList = 415;  // the printer's own fonts, a list of 414
constexpr int32_t kBaseFontList = 424;
constexpr int32_t kMarginAcross = 501;  // 1/10000 inch
constexpr int32_t kMarginDown = 502;
constexpr int32_t kTechnology = 560;       // the personality: "PCL", "PCLXL", "POSTSCRIPT"
constexpr int32_t kTurnedLandscape = 929;  // landscape turns to 270 rather than 90
constexpr int32_t kMemoryKB = 925;
constexpr int32_t kPagesPerMinute = 976;
constexpr int32_t kPrinterValue958 = 958;  // tumble; the font mode of the PostScript generator
// The settings that the UI library takes from printer data when it makes defaults: a list of
// string attributes, each keyed by the id of an attribute of settings item 365 and holding
// the name of the printer-data value that sets it.
constexpr int32_t kPrinterDataSettingMap = 950;
constexpr int32_t kExtensionsOn = 984;
constexpr int32_t kMarginPool = 959;
constexpr int32_t kGrayConverterRecords = 970;
constexpr int32_t kGrayWeightsRecord = 971;
constexpr int32_t kGrayTablesRecord = 972;
}  // namespace printer

// The items the user interface reads in the printer attributes besides the device's own.
namespace ui {
constexpr int32_t kScaleRange = 200;         // "% of Normal Size": a range
constexpr int32_t kDefaultPaper = 260;       // the configuration's default paper size
constexpr int32_t kModelNames = 230;         // the model names discovery accepts (strings)
constexpr int32_t kDeviceReportRange = 232;  // indexes of the reported paper-handling devices
constexpr int32_t kInputReportRange = 233;   // indexes of the reported input trays
constexpr int32_t kOutputReportRange = 234;  // indexes of the reported output bins
constexpr int32_t kDiskReportRange = 236;    // indexes of the reported disks
constexpr int32_t kMediaReportRange = 700;   // indexes of the reported media names
constexpr int32_t kFontDimmSupported = 237;
constexpr int32_t kHelpFile = 374;
constexpr int32_t kWatermarkSizeRange = 391;
constexpr int32_t kJobTrackerValue = 434;  // written into the job-tracking plug-in's job block
constexpr int32_t kPresetFontList = 445;   // font-list file of DIMM slot 6 at installation
constexpr int32_t kProductName = 515;      // display strings of the About box
constexpr int32_t kProductKind = 516;
constexpr int32_t kProductCopyright = 517;
constexpr int32_t kJobRetentionDefault = 519;
constexpr int32_t kRenderingModeOffered = 566;
constexpr int32_t kFontControlsOffered = 568;
constexpr int32_t kComplexGraphicsOffered = 610;
constexpr int32_t kPrinterDataMap = 950;  // attribute id -> printer-data value name
constexpr int32_t kBookletLists = 909;    // GBookletComposite per paper size
constexpr int32_t kTraySizeLists = 978;   // GOptMediaComposite per tray
constexpr int32_t kFactoryQuickSets = 431;
constexpr int32_t kFactoryQuickSetName = 432;  // inside a factory quick set: a string id
// The print-quality presets and the capabilities that switch their conditional rows on.
constexpr int32_t kBestQualityPreset = 326;
constexpr int32_t kSecondPreset = 327;
constexpr int32_t kPresetLabel = 550;  // inside 327: string ids
constexpr int32_t kPresetDescription = 551;
constexpr int32_t kHalftonePresets = 593;      // non-zero: rows 586-588 take part
constexpr int32_t kManualDuplexPreset = 402;   // present: row 402 -> setting 245
constexpr int32_t kBindingPreset = 404;        // present: row 404 -> setting 900
constexpr int32_t kCleaningPreset = 703;       // present: row 705 -> setting 703
constexpr int32_t kCleaningCompare = 704;      // present: setting 702 compared with the preset's 704
constexpr int32_t kCleaningModeCompare = 705;  // present: setting 703 compared with the preset's 705
}  // namespace ui

// The configuration that discovery updates: the direct children of printer attribute 228
// besides the device settings (keys::options).
namespace discovery {
constexpr int32_t kModelName = 229;
constexpr int32_t kStatus = 313;  // 2 completed, 1 failed, 0 never asked
constexpr int32_t kTrayCapacityReported = 980;
constexpr int32_t kMediaNames = 701;  // strings
constexpr int32_t kDisks = 226;
constexpr int32_t kHeldJobs = 441;
}  // namespace discovery

// A print-quality preset (printer attributes 326 and 327, settings 328): its rows, each copied
// into the setting named beside it.
namespace preset {
constexpr int32_t kEdgeSmoothing = 218;      // -> 250
constexpr int32_t kScalePatterns = 221;      // -> 277
constexpr int32_t kEdgeToEdge = 443;         // -> 442
constexpr int32_t kComplexGraphics = 219;    // -> 251
constexpr int32_t kRenderingMode = 242;      // -> 255
constexpr int32_t kTrueTypeAsBitmaps = 220;  // -> 293
constexpr int32_t kTextAsBlack = 589;        // -> 585
constexpr int32_t kResolution = 222;         // -> 249, holding 223, 224, 225 (-> 323, 324, 325)
constexpr int32_t kResolutionX = 223;
constexpr int32_t kResolutionY = 224;
constexpr int32_t kResolutionDepth = 225;
}  // namespace preset

// The settings of the property pages: most are the pages' own (job attributes, item 364, unless
// said otherwise); those of the job header (240, 278, 612, 931, 982), the booklet's paper and the
// back cover stand in the document settings, where the engine reads them.
namespace pages {
constexpr int32_t kAskDiscoveryAtInstall = 306;
constexpr int32_t kPaperTypeName = 261;  // of the first page, as in the document settings
constexpr int32_t kOtherPaperTypeName = 262;
constexpr int32_t kBackCoverPaperTypeName = 973;
constexpr int32_t kLiteralPjl = 240;
constexpr int32_t kStaple = 278;
constexpr int32_t kBookletPaper = 280;
constexpr int32_t kBinProcess = 288;
constexpr int32_t kSizeUnits = 285;
constexpr int32_t kCustomPreset = 328;
constexpr int32_t kQuickSetName = 376;
constexpr int32_t kQuickSetEditState = 377;
constexpr int32_t kLongStaple = 612;
constexpr int32_t kStraightPaperPath = 905;
constexpr int32_t kQuickSetOutputSwitch = 918;
constexpr int32_t kSelectorPages = 919;
constexpr int32_t kBackCover = 920;
constexpr int32_t kBackCoverSource = 921;
constexpr int32_t kListPaperTypes = 922;
constexpr int32_t kLastSource = 923;
constexpr int32_t kWatermarkShade = 924;
constexpr int32_t kShowSourceNotice = 926;
constexpr int32_t kChosenSource = 931;  // the PJL writer's temperature selector in the document settings
constexpr int32_t kLimitTray = 977;
constexpr int32_t kBookletMaker = 982;
constexpr int32_t kFactoryFollowsDefaults = 1003;
// With kQuickSetOutputSwitch, the output unit the Quick Sets compute the output bin (248) from.
constexpr int32_t kQuickSetOutputUnit = 1004;
// 1: "Print Images Lighter" needs a screen frequency in the resolution (keys::resolution).
constexpr int32_t kLighterNeedsScreen = 953;
// The configuration's held-jobs value (keys::discovery::kHeldJobs), copied while job storage is on.
constexpr int32_t kHeldJobsCopy = 441;
// Inside the printer options (item 365).
constexpr int32_t kAutoConfiguration = 313;
constexpr int32_t kJobStorage = 239;
constexpr int32_t kStandardInputConfiguration = 274;
constexpr int32_t kSecondFeeder = 275;  // 1 while the "Z9004" feeder is installed
constexpr int32_t kOutputBinNames = 314;
constexpr int32_t kMirroredInputConfiguration = 318;
constexpr int32_t kJobStorageOption = 520;
// At the level of the default settings.
constexpr int32_t kModules = 63;  // UI module names (strings)
}  // namespace pages

// The extension units a paper-handling device's configuration lists besides the model's own.
namespace paperunit {
constexpr int32_t kExtensionTray = 82;
constexpr int32_t kExtensionBin = 91;
}  // namespace paperunit

// A page file of the spooled pages: the key of the store's own attribute record, and the items of
// the first command's graphics bundle that say where the page was made.
namespace pagestore {
constexpr int32_t kAttributes = 406;
constexpr int32_t kFontFile = 407;  // the path of the page's downloaded-font file
constexpr int32_t kDeviceId = 408;  // the device's id at the driver server, hexadecimal
}  // namespace pagestore

// The extensions: item 368 (printer-wide) holds the list 987, item 367 (document) the list 997.
namespace extension {
constexpr int32_t kDocumentSettings = 367;
constexpr int32_t kInstalled = 987;
constexpr int32_t kName = 988;
constexpr int32_t kIdentifier = 989;
constexpr int32_t kIndex = 995;  // 0-3; a lone element of index 100 stands for an empty list
constexpr int32_t kSettingsList = 997;
constexpr int32_t kSettingsText = 998;
// Texts of an installed extension that the About box lists beside its name and identifier.
constexpr int32_t kVersion = 990;
constexpr int32_t kSupport = 993;
constexpr int32_t kNote = 994;
constexpr int16_t kEmptyListIndex = 100;
}  // namespace extension

// Keys inside a resolution record (document item 249, printer list 206, quality presets 903).
namespace resolution {
constexpr int32_t kX = 323;
constexpr int32_t kY = 324;
constexpr int32_t kDepth = 325;  // the dither type in the document settings
constexpr int32_t kQuality = 902;
}  // namespace resolution

// The generators' configurations.
namespace generator {
constexpr int32_t kSourceMap = 85;    // tray id -> source code (associations)
constexpr int32_t kPaperSizes = 192;  // paper id -> the language's size (associations)
constexpr int32_t kMediaTypes = 196;
constexpr int32_t kDeviceFontLists = 414;  // as printer::kDeviceFontLists, in the generator's configuration
constexpr int32_t kXLProtocolClass = 561;
constexpr int32_t kXLProtocolRevision = 562;
constexpr int32_t kPsSetupStrings1 = 607;  // chosen by document value 605
constexpr int32_t kPsSetupStrings2 = 609;  // chosen by document value 608
// The entries the colour attributes (document::kTintwise) choose from.
constexpr int32_t kHalftoneEntries = 533;
constexpr int32_t kColorMapEntries = 537;
}  // namespace generator

// The PJL writer's configuration (merged into the printer attributes, where the device reads its
// paper-handling devices 90, bin map 93 and resolutions 206).
namespace pjl {
constexpr int32_t kPaperNames = 192;  // paper id -> PJL PAPER word; 192 of the printer is its media ids
constexpr int32_t kTemperatureWords = 906;
constexpr int32_t kTemperatureVariables = 930;
}  // namespace pjl

// The graphics bundle (244).
namespace bundle {
constexpr int32_t kTransform = 0;
constexpr int32_t kBrush = 154;
constexpr int32_t kPen = 160;
constexpr int32_t kCap = 166;
constexpr int32_t kJoint = 172;
constexpr int32_t kClip = 177;
constexpr int32_t kFillMode = 182;
constexpr int32_t kRasterOperation = 183;
}  // namespace bundle

}  // namespace keys
