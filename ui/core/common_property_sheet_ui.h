// The property-sheet host: for one request it gives the UI modules their block, asks them for
// their pages, hands the pages to the common property-sheet library (or runs a sheet of its
// own), and hears back from the pages through two callbacks.
#pragma once

#include "ui/core/ui_module.h"

// The string of the resource module whose text is added to the sheet's title.
constexpr UINT kSheetTitleSuffixString = 13620;
// Each part of the title is cut to this many characters.
constexpr INT kSheetTitlePartUnits = 80;

class GCPSOSUI : public GUIModuleList {
 public:
  GCPSOSUI();
  ~GCPSOSUI();

  // Makes the run's GUIData and asks the modules for their pages: all of them, or with code
  // 30874 the first module's one page.  With an add-page function the pages are added and the
  // answer is minus the number added; without one a sheet of the host's own is run and the
  // answer is its result.  0 when nothing could be shown (or the block is not a host block, or
  // a run is going on).
  int16_t Run(GUIHostData* host, uint16_t code);
  // Lets every module destroy what it made, frees the pages and the run's GUIData and unloads
  // the modules.  0.
  int16_t Destroy(GUIHostData* host);

  // The callback of every page added: PSPCB_CREATE answers 1 and marks the page made,
  // PSPCB_RELEASE takes a settings composite that a module put in place of the host block's
  // and marks the page released.
  static UINT PropPageCallback(HWND window, UINT message, PROPSHEETPAGEW* page);
  // What every page's dialog procedure calls first (GUIData::dialogHook): PSN_APPLY marks the
  // request applied and reports CPSUI_OK for the page; WM_INITDIALOG keeps the page's window
  // and, for the run's first page, adds the resource module's string 13620 to the sheet's
  // title.  Always FALSE.  A block or page that no running host made is ignored.
  static INT_PTR DlgProcHook(HWND window, UINT message, WPARAM wParam, LPARAM lParam, GUIData* data);

 private:
  int16_t CreatePages(GUIData* data);
  int16_t CreateSinglePage(GUIData* data, uint16_t code);
  int16_t AddPages(GUIHostData* host, GUIData* data);
  // Allocates `count` zeroed entries, each with its page record.
  bool MakeEntries(GUIData* data, uint16_t count);
  void FreeEntries(GUIData* data);
  void AddTitleSuffix(HWND page, GUIData* data);

  bool titleDone_ = false;
};
