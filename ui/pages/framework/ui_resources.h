// The built-in UI module's shared helpers: message boxes, control texts, the bitmaps of
// owner-drawn controls, and the six paper sizes that users save under a standard name as custom
// sizes.  The resource module and its strings are the UI library's (ui/core/resource_module.h),
// included here for the pages that load from it.
#pragma once

#include "os/kit/rwcstring.h"
#include "os/kit/rwwstring.h"
#include "os/win32/gdi.h"
#include "os/win32/user.h"
#include "ui/core/resource_module.h"

#include <cstdint>

int ShowMessageBox(HWND owner, const RWWString& text, const RWWString& caption, UINT type);

// Whether the ANSI code page holds every character of the text.  The settings keep names and
// texts in that page, where a character it lacks would be stored, listed and printed as '?':
// such a text is refused with `RefuseBeyondCodePage` rather than changed behind the user's back.
bool FitsCodePage(const RWWString& text);
// The message that refuses such a text, owned by the dialog.
void RefuseBeyondCodePage(HWND owner);

// Sizes the printer prints on one side only (only the code's low 16 bits count).
int IsSimplexOnlySize(int32_t code);

// Sets the control's text only when it differs from what it shows, so that the control neither
// flickers nor notifies its dialog of a change that is none.
void SetControlText(HWND dialog, int control, const RWWString& text);

// Fills the device rectangle with the button-face colour.
void FillButtonFace(HDC dc, const RECT& rect);

// (0, 0, width, height) of the bitmap of the resource module; all 0 when it does not load.
void GetBitmapRect(UINT bitmapId, RECT& rect);

constexpr int kAlignCentre = 0;
constexpr int kAlignVerticalCentre = 1;
constexpr int kAlignHorizontalCentre = 2;

constexpr int kDrawPlain = 0;
constexpr int kDrawOnButtonFace = 1;
constexpr int kDrawTransparent = 2;

// The colour the top-left region of a bitmap is flooded with when its mask is built from it.
constexpr COLORREF kMaskKeyColour = RGB(128, 128, 0);

// Draws the bitmap of the resource module into the window's client area: centred both ways
// (kAlignCentre), only vertically or only horizontally (the other offset is 0).  On the button
// face, the bitmap's top-left colour region takes the button-face colour; transparent, only the
// black pixels of the mask (maskId, or when 0 one built from the bitmap, white where its
// top-left colour region is) show the bitmap.  Nothing is drawn when a bitmap, DC or
// context fails.
void DrawControlBitmap(HWND window, UINT bitmapId, UINT maskId, int alignment, int mode);

// The size code of one of the six standard names, or 0.
int16_t SizeCodeOfName(const RWWString& name);
// The standard name of the size code, or null.
const char16_t* SizeNameOfCode(int32_t code);

class GUIContext;

// A saved custom size (id 16384 and up) named with one of the six standard names stands for
// that name's size code; any other code is answered unchanged.
int16_t MapCustomSizeToCode(GUIContext* context, int16_t code);
// The id of the saved custom size named after the standard size code, or 0.
int16_t MapCodeToCustomSize(GUIContext* context, int16_t code);
// 1 when the settings hold no form-to-tray table (setting 510) or it assigns nothing.
int IsFormToTrayTableEmpty(GUIContext* context);
