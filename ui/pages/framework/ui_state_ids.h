// The UI-state ids the pages and constraints use, one name each.  A level id holds what a
// constraint allows (0, 1 disabled with a tip, 2 hidden), its message id the string the tip
// shows; the other ids hold state the features share.  Ids of the table that no page uses are
// left unnamed.
#pragma once

#include <cstdint>

constexpr uint16_t kUIStateCustomMedia = 23;        // the medium made for the current custom paper
constexpr uint16_t kUIStateQuickSetPaperName = 24;  // inside a set: its custom paper's name
constexpr uint16_t kUIStateEditedCustomSize = 25;
constexpr uint16_t kUIStateDuplexBinding = 28;  // the duplex binding the preview shows
constexpr uint16_t kUIStateDuplexMessage = 29;
constexpr uint16_t kUIStateDuplexLevel = 31;
constexpr uint16_t kUIStateLayoutLevel = 40;  // pages per sheet
constexpr uint16_t kUIStateLayoutMessage = 41;
constexpr uint16_t kUIStateScaleLevel = 43;
constexpr uint16_t kUIStateScaleMessage = 44;
constexpr uint16_t kUIStateBookletLevel = 46;
constexpr uint16_t kUIStateBookletMessage = 47;
constexpr uint16_t kUIStateFitLevel = 49;
constexpr uint16_t kUIStateFitMessage = 50;
constexpr uint16_t kUIStateNoCustomQuality = 55;  // 1 disables "Custom"
constexpr uint16_t kUIStateStapleLevel = 58;
constexpr uint16_t kUIStateStapleMessage = 59;
constexpr uint16_t kUIStateAutoConfigLevel = 61;
constexpr uint16_t kUIStateAutoConfigMessage = 62;
constexpr uint16_t kUIStateNoDiscoveryLevel = 64;
constexpr uint16_t kUIStateNoDiscoveryMessage = 65;
constexpr uint16_t kUIStateBinLevel = 67;
constexpr uint16_t kUIStateBinMessage = 68;
constexpr uint16_t kUIStatePaperSizeLevel = 70;
constexpr uint16_t kUIStatePaperSizeMessage = 71;
constexpr uint16_t kUIStateAccessLevel = 73;  // the permission tip on every document tab
constexpr uint16_t kUIStateAccessMessage = 74;
constexpr uint16_t kUIStateTrueTypeLevel = 76;  // TrueType fonts as bitmaps
constexpr uint16_t kUIStateTrueTypeMessage = 77;
constexpr uint16_t kUIStateResolutionLevel = 79;  // governs the edge-smoothing choice
constexpr uint16_t kUIStateResolutionMessage = 80;
constexpr uint16_t kUIStateFirstSourceLevel = 82;
constexpr uint16_t kUIStateOtherSourceLevel = 83;
constexpr uint16_t kUIStatePageSelector = 84;  // 0 all or first page, 1 other pages, 2 back cover
constexpr uint16_t kUIStatePreviewMenu = 85;
constexpr uint16_t kUIStateQuicksetPool = 92;       // the key of the Quick Sets pool
constexpr uint16_t kUIStateNewWatermarkLevel = 94;  // tip pair of the New button
constexpr uint16_t kUIStateNewWatermarkMessage = 95;
constexpr uint16_t kUIStateComposedBitmapLow = 97;
constexpr uint16_t kUIStateComposedBitmapHigh = 98;
constexpr uint16_t kUIStateDisplacedBitmapLow = 99;
constexpr uint16_t kUIStateDisplacedBitmapHigh = 100;
constexpr uint16_t kUIStateMemoryDCLow = 101;
constexpr uint16_t kUIStateMemoryDCHigh = 102;
constexpr uint16_t kUIStateIllustrationCount = 103;
constexpr uint16_t kUIStateComposedId = 104;
constexpr uint16_t kUIStateQuickSetsHigh = 106;       // the shared state's handle id, high half
constexpr uint16_t kUIStateQuickSetsLow = 107;        // and low half
constexpr uint16_t kUIStateWatermarkBlockHigh = 109;  // handle-table id of the editing block
constexpr uint16_t kUIStateWatermarkBlockLow = 110;
constexpr uint16_t kUIStateTonerSaving = 115;
constexpr uint16_t kUIStateBackCoverSourceLevel = 155;
constexpr uint16_t kUIStateBackCoverLevel = 166;
constexpr uint16_t kUIStatePrinterModelLevel = 169;  // the printer model's: disables the duplex unit box
