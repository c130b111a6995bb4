// The font-file pool singleton.
#include "engine/fonts/ttflpool.h"

namespace {

GTTFontFilePool* instance = nullptr;

}  // namespace

GTTFontFilePool* GTTFontFilePool::GetInstance() { return instance; }

void GTTFontFilePool::DestroyInstance() { delete instance; }

// A new pool is the singleton; the one before it is the platform's to delete.
GTTFontFilePool::GTTFontFilePool() { instance = this; }

GTTFontFilePool::~GTTFontFilePool() {
  if (instance == this) instance = nullptr;
}
