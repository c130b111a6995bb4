// The UI library's own UI module: the module interface it exports by name, through which the
// property-sheet host gets the driver's tabs (Finishing, Effects, Paper and Basics for document
// sheets, Configure for the device sheet), the option constraints that tie them together, and
// the manual-duplex instructions.
#pragma once

#include "ui/core/ui_module_interface.h"

// The tab pages: template and help base of each, in the order a request fills its entries.
constexpr uint16_t kFinishingTemplate = 3000;
constexpr uint16_t kFinishingHelpBase = 300;
constexpr uint16_t kEffectsTemplate = 6000;
constexpr uint16_t kEffectsHelpBase = 500;
constexpr uint16_t kPaperTemplate = 2000;
constexpr uint16_t kPaperHelpBase = 200;
constexpr uint16_t kBasicsTemplate = 1000;
constexpr uint16_t kBasicsHelpBase = 100;
constexpr uint16_t kConfigureTemplate = 7000;
constexpr uint16_t kConfigureHelpBase = 600;

extern "C" {
// Answers 2.
uint32_t UI_INTERFACEVERSION();
// With no page array: how many pages the sheet kind gets (4 document, 1 device, 5 both).
// Otherwise builds them into the entries from the argument's first index on and answers how
// many; 0 when the resources cannot be loaded.  A first index of kUIDuplexInstructions shows
// the manual-duplex instructions instead and answers 1.
int16_t UI_INITIALIZE(GUIData* data, uint32_t argument);
// Deletes the pages and the context this module put into the block and lets the resources go.
uint16_t UI_DESTROY(GUIData* data);
// Copies the configuration that discovery found into the printer-wide settings; answers 0.
uint16_t UI_CONFIGTOSETTINGS(GUIData* data);
// Does nothing; answers 0.
uint16_t UI_SETTINGSTOCONFIG(GUIData* data);
}
