// The readable source of a resource bundle, one resource a line ('#' starts a comment; numbers
// are decimal or 0x hexadecimal; texts are double-quoted UTF-8 with \" \\ \n \t escapes; image
// files are named relative to the source's folder):
//   string ID "text"
//   bitmap ID FILE.png          icon ID FILE.png          cursor ID FILE.png HOTX HOTY
//   version FILE-VERSION PRODUCT-VERSION      (each a.b.c.d)
//   translation LANGUAGE CODEPAGE             (as many as wanted, in order)
//   dialog ID X Y CX CY STYLE EXSTYLE HELPID "Title" "Font" POINTSIZE
//     control ID "Class" "Text" X Y CX CY STYLE EXSTYLE HELPID    (any number)
//   end
#pragma once

#include "os/win32/resource_bundle.h"

#include <string>

// False with a message naming the line for anything malformed: an unknown word, a missing or
// extra field, a number out of range, a repeated id, an image that is not a PNG picture.
bool ReadResourceSource(const std::string& path, ResourceBundle& bundle, std::string& error);
