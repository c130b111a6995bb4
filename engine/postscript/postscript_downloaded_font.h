// The PostScript generator's download records, their proxies and its font cache.  A record
// stands for one font made available on the printer: a printer-resident font re-encoded on the
// fly (kind 1), or a downloaded font (kind 2 Type 3 bitmaps, 3 Type 1, 4 Type 42) whose blocks
// of 256 codes are PostScript fonts of their own.  The cache also remembers which glyph-name
// arrays ("mappings n") the job has sent.
#pragma once

#include "engine/graphics/downloaded_font_cache.h"

#include <cstdint>

class GPostScript;

// Download kinds of a record.
constexpr int32_t kPsResidentFont = 1;
constexpr int32_t kPsType3Font = 2;
constexpr int32_t kPsType1Font = 3;
constexpr int32_t kPsType42Font = 4;

class GPostScriptDownloadedFont : public GDownloadedFont {
 public:
  explicit GPostScriptDownloadedFont(GPostScript* generator);

  // Redefines the printer's copies of a downloaded font as empty fonts, gives the memory
  // charged back and forgets the glyphs sent; the write's status.
  [[nodiscard]] GStatus Release() override;
  // A number of its own, taken from the generator's counter on the first request; 0 for a
  // record whose generator is gone.
  uint16_t GetUniqueId();
  // Starts the generator's counter again; answers 1.
  int ResetIds();
  void SetFlags16(uint16_t value) { flags16_ = value; }
  uint16_t GetFlags16() const { return flags16_; }
  // Forgets what the printer holds of the font without writing anything: its memory, glyphs and
  // codes, as when a copy was made elsewhere (in a stored form) that the job cannot count on.
  void ForgetCopies();

 private:
  GPostScript* Generator() const;

  uint16_t uniqueId_ = 0;
  uint16_t flags16_ = 0;
};

class GPostScriptDownloadedFontProxy : public GDownloadedFontProxy {
 public:
  // A proxy on a new record for the generator.
  explicit GPostScriptDownloadedFontProxy(GPostScript* generator);
  // A further proxy on a record.
  explicit GPostScriptDownloadedFontProxy(GPostScriptDownloadedFont& record);

  GDownloadedFontProxy* Clone() const override;
  void SetFlags16(uint16_t value) { Record().SetFlags16(value); }
  uint16_t GetFlags16() const { return Record().GetFlags16(); }
  uint16_t GetUniqueId() { return Record().GetUniqueId(); }
  int ResetIds() { return Record().ResetIds(); }
  void ForgetCopies() { Record().ForgetCopies(); }

 private:
  // A PostScript proxy is only ever made on a PostScript record.
  GPostScriptDownloadedFont& Record() const { return *static_cast<GPostScriptDownloadedFont*>(GetRecord()); }
};

class GPostScriptDownloadedFontCache : public GDownloadedFontCache {
 public:
  // The kind of record a font needs: resident when its instance asks for a printer-resident
  // font, else the kind outline fonts go as (SetOutlineKind) for an outline font, else Type 3.
  int32_t WantedKind(const GFont& font) const;
  // The first entry made for an equal font and of the kind wanted; a clone of its proxy is
  // attached to the font and answered.  Null when none matches.
  GDownloadedFontProxy* Find(GFont* font) override;
  // The same for a kind given.
  GDownloadedFontProxy* FindKind(GFont* font, int32_t kind);
  // Releases the least recently used downloaded font (kinds 2 to 4) that holds memory.
  [[nodiscard]] GStatus EvictOne(uint32_t& freed) override;
  // Releases every record, invalidates it for the fonts that still hold it, and forgets every
  // entry and every glyph-name array sent.  Answers the first failed release's status.
  [[nodiscard]] GStatus Clear();
  // The glyph-name arrays ("mappings n", n from 0 to 31) sent in this job.
  int Contains(int32_t mapping) const;
  void Insert(int32_t mapping);
  uint32_t GetMappingsSent() const { return mappingsSent_; }
  void SetMappingsSent(uint32_t mappings) { mappingsSent_ = mappings; }
  // Every downloaded font's ForgetCopies.
  void ForgetDownloads();

  // Whether a downloaded font of the cache is numbered so; the highest number in use (-1 when
  // none).
  int UsesFontNumber(int32_t number) const;
  int32_t HighestFontNumber() const;

  // The kind the generator gives outline fonts it downloads.
  void SetOutlineKind(int32_t kind) { outlineKind_ = kind; }

 private:
  uint32_t mappingsSent_ = 0;
  int32_t outlineKind_ = kPsType3Font;
};
