// Printer memory accounting.
#include "engine/core/printer_memory.h"

// Keeps the used count between 0 and the total: with 100 bytes left, reserving 150 leaves 0.
uint32_t GPrinterMemory::Reserve(uint32_t bytes) {
  if (GetAvailable() < bytes) {
    used_ = total_;
  } else {
    used_ += bytes;
  }
  return GetAvailable();
}

uint32_t GPrinterMemory::Release(uint32_t bytes) {
  if (used_ < bytes) {
    used_ = 0;
  } else {
    used_ -= bytes;
  }
  return GetAvailable();
}
