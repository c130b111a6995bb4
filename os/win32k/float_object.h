// The GDI engine's floating-point object: an opaque 8-byte real on which the rendering
// library does all its real arithmetic.  Values hold IEEE single precision, so results match
// the plain floats of the user-interface library bit for bit.
#pragma once

#include "os/win32k/wintypes.h"

struct FLOATOBJ {
  ULONG ul1;
  ULONG ul2;
};
typedef FLOATOBJ* PFLOATOBJ;

void FLOATOBJ_SetFloat(PFLOATOBJ pf, FLOATL f);
void FLOATOBJ_SetLong(PFLOATOBJ pf, LONG l);
FLOATL FLOATOBJ_GetFloat(PFLOATOBJ pf);
// Truncates toward zero; values beyond the 32-bit range saturate and NaN gives 0.
LONG FLOATOBJ_GetLong(PFLOATOBJ pf);

void FLOATOBJ_Add(PFLOATOBJ pf, PFLOATOBJ pf1);
void FLOATOBJ_AddFloat(PFLOATOBJ pf, FLOATL f);
void FLOATOBJ_AddLong(PFLOATOBJ pf, LONG l);
void FLOATOBJ_Sub(PFLOATOBJ pf, PFLOATOBJ pf1);
void FLOATOBJ_SubFloat(PFLOATOBJ pf, FLOATL f);
void FLOATOBJ_SubLong(PFLOATOBJ pf, LONG l);
void FLOATOBJ_Mul(PFLOATOBJ pf, PFLOATOBJ pf1);
void FLOATOBJ_MulFloat(PFLOATOBJ pf, FLOATL f);
void FLOATOBJ_MulLong(PFLOATOBJ pf, LONG l);
// Division by zero follows IEEE rules (an infinity or NaN), it does not trap.
void FLOATOBJ_Div(PFLOATOBJ pf, PFLOATOBJ pf1);
void FLOATOBJ_DivFloat(PFLOATOBJ pf, FLOATL f);
void FLOATOBJ_DivLong(PFLOATOBJ pf, LONG l);
void FLOATOBJ_Neg(PFLOATOBJ pf);

BOOL FLOATOBJ_Equal(PFLOATOBJ pf, PFLOATOBJ pf1);
BOOL FLOATOBJ_EqualLong(PFLOATOBJ pf, LONG l);
BOOL FLOATOBJ_GreaterThan(PFLOATOBJ pf, PFLOATOBJ pf1);
BOOL FLOATOBJ_GreaterThanLong(PFLOATOBJ pf, LONG l);
BOOL FLOATOBJ_LessThan(PFLOATOBJ pf, PFLOATOBJ pf1);
BOOL FLOATOBJ_LessThanLong(PFLOATOBJ pf, LONG l);
