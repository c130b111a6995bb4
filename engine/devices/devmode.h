// The DEVMODE of one document: the buffer handed between applications and both DLLs, the
// settings object that belongs to it, the translation between the public fields and settings
// attributes, and the compressed settings blob in the private part.
//
// Every DEVMODE that comes from outside is given with the size of the memory that holds it;
// nothing is read past that size nor past dmSize + dmDriverExtra, and nothing is written past
// the size the caller gives for its copy.
#pragma once

#include "engine/core/settings_stream.h"
#include "engine/devices/devmode_format.h"
#include "os/kit/rwcstring.h"
#include "os/kit/rwwstring.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class GAttributeComposite;
class GDevModeOwner;

// ReadSettings flags.
constexpr int kBlobOldForm = 1;  // kit persistence in the portable kind, whatever the printer says
constexpr int kBlobLzw = 4;      // the engine's LZW codec instead of zlib

class GDevMode {
 public:
  // A zeroed buffer with the private header; no settings yet.
  explicit GDevMode(GDevModeOwner* owner);
  GDevMode(const GDevMode& other);
  GDevMode& operator=(const GDevMode&) = delete;
  virtual ~GDevMode();

  int AttachToDevice(GDevModeOwner* owner);
  // Writes this DEVMODE to the caller's memory of `size` bytes, never more; 1 when it all fit.
  virtual int CopyTo(void* target, size_t size) const;
  // Merges a DEVMODE an application passed: its blob (when the private part is ours and
  // readable) replaces the settings, its public fields are merged, the buffer is rewritten.
  // 0 when the memory cannot even hold the header fields.
  int LoadFromDevMode(const void* incoming, size_t size);
  int CopyFrom(const GDevMode& other);
  // Rewrites the public fields and the blob from the settings (the held ones when null); 0 when
  // the blob cannot be written, the old blob length then stays.
  int StoreToDevMode(GAttributeComposite* settings);
  // Settings to public fields of a full-size buffer, and back.
  virtual void StoreSettings(const GAttributeComposite& settings, uint8_t* buffer) const;
  virtual void LoadSettings(const uint8_t* buffer, GAttributeComposite& settings) const;

  RWWString GetDeviceName() const;
  RWCString GetNarrowName() const;
  virtual int IsDriverBound() const { return 0; }
  // Whether the private part of a full-size buffer is this driver's and of this format.
  int AcceptsPrivatePart(const uint8_t* incoming) const;
  const uint8_t* GetBuffer() const { return buffer_.get(); }
  uint8_t* GetBuffer() { return buffer_.get(); }
  GAttributeComposite* GetSettings() const { return settings_.get(); }
  // Takes the settings (replacing any held ones).
  void SetSettings(GAttributeComposite* settings);
  size_t GetTotalSize() const { return devmode::kTotalSize; }
  size_t GetPublicSize() const { return devmode::kPublicSize; }
  size_t GetPrivateHeaderSize() const { return devmode::kPrivateHeaderSize; }
  size_t GetPrivateVariableSize() const { return devmode::kPrivateVariableSize; }
  size_t GetSize() const { return devmode::kTotalSize; }
  int IsPrinterDefault() const { return adopted_ ? 1 : 0; }
  int16_t GetResolutionX() const;
  int16_t GetResolutionY() const;

  // The blob writer: the settings into the blob of a full-size buffer; its length, 0 on failure.
  size_t WriteSettings(uint8_t* buffer, const GAttributeComposite& settings);
  // The blob reader over a full-size buffer: new settings owned by the caller, or null.
  GAttributeComposite* ReadSettings(const uint8_t* buffer, int flags);

  void ApplyColorRule();
  void FixCollate();
  virtual uint16_t GetSpecVersion() const { return 0; }
  uint16_t GetDriverVersion() const { return devmode::kDriverVersion; }
  // Checks the fields whose bits are set; the failing bits go to `failing`.  With checkAll 0
  // the check stops at the first failure.  1 when all checked fields pass.
  int Validate(const void* incoming, size_t size, int checkAll, uint32_t& failing) const;
  // Same sizes and the same bytes over both parts.
  int IsEqual(const void* other, size_t size) const;
  void SetDefaults();

  // Quality presets and resolution lists of the printer.
  int ResolutionFromQuality(GAttributeComposite* settings, int16_t quality, int16_t& x, int16_t& y,
                            int16_t& third) const;
  int QualityFromResolution(const GAttributeComposite* settings, int16_t x, int16_t y, int16_t& quality) const;
  // Through the tray-name associations of settings item 193.
  int TrayNameFromSource(const GAttributeComposite& settings, int16_t source, RWCString& name) const;
  int SourceFromTrayName(const GAttributeComposite& settings, const RWCString& name, int16_t& source) const;

  GDevModeOwner* GetOwner() const { return owner_; }
  // The value of attribute 940 in item 366 of item 359 of the printer attributes (read once).
  int16_t GetBlobStreamFlag();

 protected:
  // Copies a DEVMODE from outside into a zeroed full-size image: the public part up to its
  // dmSize, the private part from where it really starts up to dmDriverExtra and the memory's
  // end, the blob length cut to what is there.  Fields cut off lose their dmFields bits.
  // 0 when the memory is too small for the header fields.
  static int Stage(const void* incoming, size_t size, uint8_t* image, size_t& privateBytes);
  // Converts a blob of the older forms (kit persistence; zlib or LZW) into settings read
  // against the device's default tree; null when neither form reads.
  GAttributeComposite* ReadOlderBlob(const uint8_t* buffer);
  void WritePrivateHeader();
  // Whether the device takes the paper size of a full-size buffer in its orientation.
  int PaperSizeUsable(const uint8_t* buffer, uint32_t fields) const;
  // When a DEVMODE changed the settings' paper from `previousPaper` to one the printer cannot
  // feed but takes as large paper, prints it scaled to fit on the printer's own paper
  // ("Print Document On"), as choosing it on the sheet does.
  void FitLargePaper(GAttributeComposite& settings, int16_t previousPaper) const;
  // A printer attribute that is a plain value; 0 when missing.
  int PrinterValue(int32_t key, int16_t& value) const;
  // A printer attribute by key, searched depth first; null when missing.
  MPersistentObject* PrinterAttribute(int32_t key) const;
  // The first printer attribute with the key anywhere in the printer's tree.
  GAttributeComposite* PrinterList(int32_t key) const;
  // The entry of the printer's resolution list 206 with this x and y, or null.
  GAttributeComposite* FindResolution(int16_t x, int16_t y) const;
  // Puts the printer's first listed resolution in place of one it does not list, and says so.
  void KeepListedResolution(GAttributeComposite& settings) const;
  // What the printer makes of a DEVMODE's paper source: a tray it has (its id in `tray`), a tray
  // of an input accessory it lacks, a number that names none of its trays, the form source (15)
  // while no form is assigned to a tray, or a tray of its own while forms are assigned to trays
  // (the form source is then the one asked for).  The check of a DEVMODE and its merge into the
  // settings both go by it, so that a job the print query passes prints from the tray asked for
  // and every one it refuses is one the merge warns about.
  enum class SourceStanding { kInstalled, kNotInstalled, kUnknown, kFormUnassigned, kTrayBesideForms };
  SourceStanding StandingOfSource(int16_t source, int32_t& tray) const;

  GDevModeOwner* owner_ = nullptr;
  std::unique_ptr<uint8_t[]> buffer_;
  bool adopted_ = false;
  int16_t blobStreamFlag_ = -1;
  GSettingsStreamer streamer_;
  std::unique_ptr<GAttributeComposite> settings_;
};
