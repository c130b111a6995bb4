// Spooler forms written for the driver's paper: a user's custom size, and the printer's own
// media that the printer events publish.  A built-in form is never changed.
#pragma once

#include "os/base/wintypes.h"
#include "os/kit/rwwstring.h"

class GCustomMediaSize;
class GMedia;

// Adds the form of the media's name, with its size in thousandths of a millimetre and the
// given form flags, or, with `update` set, resizes the form of that name when it is not
// built in.  The spooler's answer; FALSE for a built-in form or one not to be updated.
BOOL WritePrinterForm(HANDLE printer, const GCustomMediaSize& media, DWORD formFlags, int update);
// The same for a device medium under the form name: the size is its paper in dots at its
// resolution, MulDiv(dots, 25400, dots per inch); a new form is a printer form.  1 or 0.
int WriteMediaForm(HANDLE printer, const GMedia& media, const RWWString& formName, int update);
