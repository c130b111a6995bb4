// The font file a text command names: a path (with a slash), checked so that a file that cannot
// serve says why; or a family name, looked up among the installed fonts through fontconfig as
// the desktop finds its fonts.
#pragma once

#include <string>

namespace trvhost {

struct FontFile {
  std::string path;
  unsigned face = 0;  // the face's index in a font collection
  std::string note;   // what the user is told about the choice (a substitute family), once a run
};

// True with the file; false with a message that names the font and the reason.
bool FindFontFile(const std::string& named, FontFile* file, std::string* message);

// The installed face fontconfig would print `character` in when the font named lacks it (named:
// a family with its style as fontconfig writes it, "DejaVu Sans:bold"), with its family; false
// when no face the driver can print has it.
bool FindFaceWithCharacter(const std::string& named, char32_t character, FontFile* file, std::string* family);

}  // namespace trvhost
