// One ordered record of what the tests watch: the steps of attach and detach, and the attach
// and detach of the TRVAFX32.DLL double.
#pragma once

#include <string>
#include <vector>

void RecordEvent(const std::string& event);
std::vector<std::string> TakeEvents();
