// The platform's handle of the font behind the text being printed (on NT the GDI font object).
// The engine passes it through unchanged; it is pointer-wide, so it never travels in a 32-bit
// field.
#pragma once

typedef void* GFontSource;
