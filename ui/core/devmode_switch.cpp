// The DEVMODE-shortening switch and the per-user DEVMODE trim.
#include "ui/core/devmode_switch.h"

#include "engine/devices/devmode_format.h"

#include <vector>

LONG ReadRegistryDword(HKEY root, const char16_t* keyPath, const char16_t* valueName, DWORD& value) {
  HKEY key = nullptr;
  LONG opened = RegOpenKeyExW(root, keyPath, 0, KEY_READ, &key);
  if (opened != ERROR_SUCCESS) return opened;
  DWORD type = 0;
  DWORD read = 0;
  DWORD size = sizeof(read);
  LONG result = RegQueryValueExW(key, valueName, nullptr, &type, reinterpret_cast<BYTE*>(&read), &size);
  // A key that does not close changes nothing of what was read.
  static_cast<void>(RegCloseKey(key));
  // A value of another type is wrong whatever its length: a longer text must not read as an
  // unknown failure where a short one reads as invalid data.
  if ((result == ERROR_SUCCESS || result == static_cast<LONG>(ERROR_MORE_DATA)) && type != REG_DWORD) {
    return ERROR_INVALID_DATA;
  }
  if (result != ERROR_SUCCESS) return result;
  value = read;
  return ERROR_SUCCESS;
}

int IsDevModeAppFlagEnabled() {
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    DWORD value = 0;
    if (ReadRegistryDword(root, kDevModeSwitchKey, kDevModeSwitchValue, value) == ERROR_SUCCESS) return value ? 1 : 0;
  }
  return 1;
}

int TrimPerUserDevMode(const RWWString& printerName) {
  HKEY key = nullptr;
  if (printerName.isNull() ||
      RegOpenKeyExW(HKEY_CURRENT_USER, kPerUserDevModesKey, 0, KEY_READ | KEY_SET_VALUE, &key) != ERROR_SUCCESS) {
    return 0;
  }
  std::vector<BYTE> devmode(devmode::kTotalSize);
  DWORD type = 0;
  DWORD size = static_cast<DWORD>(devmode.size());
  int trimmed = 0;
  if (RegQueryValueExW(key, printerName.data(), nullptr, &type, devmode.data(), &size) == ERROR_SUCCESS &&
      type == REG_BINARY && size > devmode::kPublicSize) {
    devmode::PutLittle16(devmode.data(), devmode::kSize, devmode::kPublicSize);
    devmode::PutLittle16(devmode.data(), devmode::kDriverExtraAt, 0);
    trimmed = RegSetValueExW(key, printerName.data(), 0, REG_BINARY, devmode.data(),
                             static_cast<DWORD>(devmode::kPublicSize)) == ERROR_SUCCESS;
  }
  static_cast<void>(RegCloseKey(key));
  return trimmed;
}
