// The names every host program gives the model's printer: the DEVMODE one host writes keeps its
// private part in another only for a driver of the same name.
#pragma once

constexpr const char16_t* kHostDriverName = u"Corvane 9100 Series PCL 5e";
constexpr const char16_t* kHostPortName = u"FILE:";
