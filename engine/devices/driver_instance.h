// The driver instance: the side of a device that binds the engine's device model to one
// Windows printer.  It owns the DEVMODE object, builds the default and the job settings, keeps
// the printer-wide settings items in printer data and translates between the printer's Windows
// forms and the engine's media ids:
//   - built-in forms go through the device's form-to-media map;
//   - form 256 (the DEVMODE's custom size) is media id 0x4000;
//   - the n-th form of the database (1-based) that is not built in is media id n + 0x3FFF.
// The NT device derives from it and from the PDL device over the one virtual GDevice.
#pragma once

#include "engine/devices/device.h"
#include "engine/devices/devmode_owner.h"
#include "engine/services/form_access.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class GDriverDevMode;
class GFormToTrayDatabase;
class GMedia;

// Media ids of Windows forms.
constexpr int16_t kCustomFormNumber = 256;    // DMPAPER_USER
constexpr int16_t kFormMediaBase = 0x4000;    // the job's custom size; + form index for forms
constexpr int16_t kFormMediaOffset = 0x3FFF;  // media id = form number + this
// Two sizes are the same paper when they differ by at most this many micrometres per side.
constexpr int32_t kFormMatchTolerance = 100;

// Called by EnumUsableForms and EnumAllForms for each form reported: the form-to-media map entry
// of a built-in form (null for the others), the number of forms reported before it, its media
// id, its name.  Anything but 1 ends the walk.
typedef int (*GFormEnumCallback)(GResourceMapping* mapping, int32_t index, int16_t mediaId, const RWWString& name,
                                 void* user);

class GDriverInstance : public virtual GDevice {
 public:
  GDriverInstance();
  ~GDriverInstance() override;

  // Makes a new DEVMODE object unless the one held already stands for the DEVMODE (or, without
  // one, already holds the defaults), then merges the DEVMODE of `size` bytes into it.  1 when
  // the DEVMODE was taken (or nothing had to be done).
  virtual int AttachDevMode(const void* devmode, size_t size);
  // Writes the settings (without the form media and the printer-wide items) into the DEVMODE
  // object; with `storePrinterWide` set the printer-wide items 368, 366 and 365 are also
  // handed to StorePrinterWideItems.  1 when everything asked for was written.
  virtual int StoreSettingsInDevMode(GAttributeComposite* settings, int storePrinterWide);
  // The attribute composite stored in printer data under the key's decimal digits, owned by the
  // caller; null when missing or of another class.
  virtual GAttributeComposite* LoadObjectByKey(int32_t key);
  // Stores the object under its key's decimal digits; the OS-services factory's answer.
  virtual int StoreObjectByKey(const MPersistentObject* object);
  // Brings what the printer's data says into new default settings; CreateDefaultSettings calls
  // it last.  The rendering library keeps the data file's defaults: nothing.
  virtual void ApplyPrinterDataSettings(GAttributeComposite* settings);
  // The forms database of the printer, owned by the caller.  The kernel build reads it through
  // the GDI engine on the printer handle; a user-mode build answers its own.
  virtual GFormAccess* CreateFormAccess();

  // GDevice.
  void ClearAppFlags() override;
  GAttributeComposite* CreateDefaultSettings() override;
  GAttributeComposite* CreateJobSettings() override;
  // Whether the form (1-based number) fits the printer's custom size limits.
  int IsMediaUsable(int32_t orientation, uint16_t resolution, int checkLimits, int16_t form) override;
  int IsRemotePrinter() override;
  int16_t MediaIdFromForm(int16_t form) override;
  int16_t FormFromMediaId(int16_t id) override;
  // The kernel build adds no forms: 0, nothing changed.
  int AddCustomMedia(GCustomMediaSize* media, MPersistentObject* list) override;
  int RemoveCustomMedia(GCustomMediaSize* media, MPersistentObject* list) override;
  // The device's media check, asked with the medium made for the id's form.
  int CheckMedia(GAttributeComposite* settings, int16_t id, int32_t orientation, int16_t x, int16_t y) override;
  RWWString GetFileNameAttribute() override;
  // MatchDeviceMedia over the job settings.
  int16_t MatchDeviceMedia(int16_t id) override;

  // The DEVMODE object (null before the first AttachDevMode) and its settings.
  GDriverDevMode* GetDevMode() const { return devMode_.get(); }
  // Exchanges the DEVMODE objects of two instances (a PDEV reset moves the job) and attaches
  // each to its new owner; 0 when either attach fails.
  int ExchangeDevMode(GDriverInstance& other);
  // Deletes the DEVMODE object; the next AttachDevMode makes a new one.
  void DropDevMode();
  GAttributeComposite* GetDevModeSettings() const override;
  // What the DEVMODE object asks of its device.
  GDevModeOwner* GetDevModeOwner() { return &owner_; }
  int32_t GetAttachState() const { return attachState_; }
  int IsDefaultRequest() const { return defaultRequest_; }

  // The forms database; 0 and an empty list when it cannot be read.
  int GetForms(std::vector<GFormRecord>& forms);
  int GetForm(const RWWString& name, GFormRecord& form);

  // The request's resolution and orientation (0 portrait, 90 landscape) from the DEVMODE.
  void GetRequestGeometry(int16_t& x, int16_t& y, int32_t& orientation) const;
  // Whether the form lies within the sizes of the smallest and the largest custom media at
  // that orientation and resolution; 1 without check.
  int FormFitsLimits(const GFormRecord& form, int16_t x, int16_t y, int32_t orientation, int check);
  // FormFitsLimits of the form with that number; 0 for 0 or a number beyond the database.
  int FormFitsDevice(int16_t form, int16_t x, int16_t y, int32_t orientation, int check);
  // Whether the form (at `index` of the database) fits and, when the form-to-tray database of
  // the printer-wide item 365 has assignments, is assigned.
  int IsFormUsable(const GFormRecord& form, int32_t index, int16_t x, int16_t y, int32_t orientation, int check);
  // Whether the medium and the form are one paper: both sides within 100 micrometres, the form's
  // sides taken crosswise for a medium of orientation 90 or 270.
  static int FormMatchesMedia(const GFormRecord& form, const GMedia& media);
  // A new medium for the media id at that resolution and orientation, or null.
  GMedia* GetFormMedia(int16_t id, int16_t x, int16_t y, int32_t orientation);
  // The device's own id for the id's form at the settings' resolution and orientation.
  int16_t MatchDeviceMedia(GAttributeComposite* settings, int16_t id);
  // Replaces the settings' media list (item 276) with one custom size per form that is not built
  // in; answers how many.
  int AddFormMedia(GAttributeComposite* settings);
  // Appends to the list one custom size per form that is not built in, with the media id
  // 0x4000 + its index in the database; answers how many.
  int AppendFormMedia(MPersistentObject* list);
  // Walk the forms database in order and report the forms that fit the limits, (usable) are
  // assigned to trays when the form-to-tray database (item 510 of the settings) has assignments,
  // and, for built-in forms, have a form-to-media map entry.  Answer how many were reported.
  int EnumUsableForms(GFormEnumCallback callback, void* user, int check, GAttributeComposite* settings);
  int EnumAllForms(GFormEnumCallback callback, void* user, int check, GAttributeComposite* settings);

 protected:
  // What AttachDevMode takes from the merged DEVMODE besides its settings: the rendering
  // library takes the application flags and the time-zone bias of the private part.
  virtual void TakeDevModeJobValues(const uint8_t* devmode);
  // Stores the printer-wide items (368, 366, 365 in that order) for StoreSettingsInDevMode;
  // 1 when all were stored.  The rendering library never writes printer data here: 1.
  virtual int StorePrinterWideItems(MPersistentObject* const (&items)[3]);

 private:
  // The DEVMODE's view of this instance.
  class Owner : public GDevModeOwner {
   public:
    explicit Owner(GDriverInstance& instance) : instance_(instance) {}
    GAttributeComposite* CreateDefaultSettings() override;
    MPersistentObject* GetPrinterAttributes() const override;
    RWWString GetPrinterName() const override;
    RWWString GetDriverName() const override;
    int GetColorCapability() const override;
    uint32_t GetApplicationFlags() const override;
    int FormFromMedia(int32_t media, int16_t& form) const override;
    int MediaFromForm(int16_t form, int32_t& media) const override;
    int32_t GetLocaleDefaultMedia() const override;
    int SourceFromTray(int32_t tray, int16_t& source) const override;
    int TrayFromSource(int16_t source, int32_t& tray) const override;
    void GetCustomSizeLimits(int16_t& minWidth, int16_t& minLength, int16_t& maxWidth,
                             int16_t& maxLength) const override;
    int FormNameFromMedia(int32_t media, RWWString& name) const override;
    int MediaFromFormName(const RWWString& name, int landscape, int32_t& media) const override;
    int IsPaperUsable(int16_t form, int32_t orientation, int16_t x, int16_t y, int checkLimits) const override;

   private:
    GDriverInstance& instance_;
  };

  int EnumForms(GFormEnumCallback callback, void* user, int check, GAttributeComposite* settings, bool trayFilter);
  GFormToTrayDatabase* PrinterFormTrays(std::unique_ptr<GAttributeComposite>& loaded);
  int16_t FormOfDeviceMedia(int16_t id, const std::vector<GFormRecord>& forms);
  GMedia* MakeFormMedia(const GFormRecord& form, int16_t x, int16_t y, int32_t orientation);

  Owner owner_;
  std::unique_ptr<GDriverDevMode> devMode_;
  int32_t attachState_ = -1;
  int32_t defaultRequest_ = 0;
};
