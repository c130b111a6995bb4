// Names of the kernel file layer: narrow names are in the ANSI code page, wide names are
// UTF-16; the host's file system takes UTF-8.
#pragma once

#include <string>

namespace kmrt {

std::u16string WidenFileName(const char* name);
std::string HostFileName(const char16_t* name);

}  // namespace kmrt
