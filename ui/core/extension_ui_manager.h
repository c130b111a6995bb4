// The built-in UI module that shows the pages of a printer's installed extensions on the
// document sheet, and the settings calls those pages make back into the driver.
#pragma once

#include "ui/core/extension_installer.h"
#include "ui/core/extension_interface.h"

#include <cstdint>
#include <memory>
#include <string>

struct GUIData;

class GExtensionUIManager {
 public:
  GExtensionUIManager();
  ~GExtensionUIManager();
  GExtensionUIManager(const GExtensionUIManager&) = delete;
  GExtensionUIManager& operator=(const GExtensionUIManager&) = delete;

  // The module's UI_INITIALIZE.  A device sheet gets no pages.  The counting call (no page
  // array yet) reads the installed extensions from the settings, loads the libraries of those
  // that give pages and answers the sum of their page counts; the filling call puts each
  // extension's pages into the entries from the argument's first index on, skipping the first
  // pages of an extension when fewer entries are left than it has.
  int16_t Initialize(GUIData* data, uint32_t argument);
  // Lets each extension release its pages and frees the libraries; the last release's answer,
  // 1 when none ran.
  uint16_t Destroy(GUIData* data);
  uint16_t ConfigToSettings(GUIData* data);
  uint16_t SettingsToConfig(GUIData* data);

  // The query function handed to the page procedures: interface 50 fills the three settings
  // calls below, in that order; any other id answers 5.
  static uint16_t QueryInterface(uint16_t interfaceId, void** functions);
  // The manager a handle names, or null when it names no live manager: extensions hand the
  // handle back, and a stale or foreign one must not be followed.
  static GExtensionUIManager* FromHandle(void* handle);

  // The settings calls, each given the manager handle.
  uint16_t GetValue(uint16_t valueId, uint16_t* value) const;
  uint16_t GetSettings(char* buffer, uint16_t length, const char* identifier) const;
  uint16_t SetSettings(const char* data, uint16_t length, const char* identifier);

  uint16_t GetRecordCount() const { return recordCount_; }
  uint16_t GetLoadedCount() const { return loadedCount_; }
  const GExtensionRecord* GetRecord(int slot) const { return slots_[slot].record.get(); }
  const std::string& GetSettingsString(int slot) const { return settings_[slot]; }

 private:
  struct Slot {
    std::unique_ptr<GExtensionRecord> record;
    std::unique_ptr<GExtensionLibrary> library;
    GExtensionPageInterface pages{};
  };

  void ReadRecords();
  void LoadPages();
  int32_t CountPages();
  int32_t FillPages(uint16_t firstIndex);
  void ReleaseSlots();
  // The slot of the last record with the identifier, or -1.
  int SlotOf(const char* identifier) const;

  GUIData* data_ = nullptr;
  Slot slots_[kExtensionLimit];
  std::string settings_[kExtensionLimit];
  uint16_t recordCount_ = 0;
  uint16_t loadedCount_ = 0;
};

// The settings calls as extensions find them through the query function.  The library's own
// references to its exports bind inside it (protected visibility): a program that loads it
// beside another definition of a name, such as the rendering library's QXDrv_QueryInterface,
// must not have the extensions handed that one.
extern "C" {
__attribute__((visibility("protected"))) uint16_t QXDrv_UIGetValue(uint16_t valueId, uint16_t* value, void* manager);
__attribute__((visibility("protected"))) uint16_t QXDrv_UIGetExtSettings(char* buffer, uint16_t length,
                                                                         const char* identifier, void* manager);
__attribute__((visibility("protected"))) uint16_t QXDrv_UISetExtSettings(const char* data, uint16_t length,
                                                                         const char* identifier, void* manager);
}
