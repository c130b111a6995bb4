// A generator's list of every font it sent in the current document, each with the font
// description it was made for, and the eviction of the least recently used soft font when the
// printer's memory runs short.  Entries are kept in the order they were added and scanned from
// the first.
#pragma once

#include "engine/core/status.h"
#include "engine/fonts/font_info.h"
#include "engine/graphics/downloaded_font_proxy.h"

#include <memory>
#include <vector>

class GFont;

class GFont;

// Two names or glyph sets compared as bytes (a name may hold a NUL).
bool SameFontBytes(const RWCString& a, const RWCString& b);
// Whether a downloaded font's record is of the font's face: the same name and, where the platform
// numbers its faces, the same face (a condensed face is named as its family's regular one).
bool SameFace(const GFontInfo& info, const GFont& font);
// Whether a font made at one size (a bitmap font, a fixed-size resident font) is the one a
// description asks for: the font answers its own height and scale, reals compare as their exact
// single-precision values.
bool SameFontSize(const GFontInfo& info, const GFontInstanceSpec& spec, const GFont& font);

class GDownloadedFontCache {
 public:
  GDownloadedFontCache() = default;
  GDownloadedFontCache(const GDownloadedFontCache&) = delete;
  GDownloadedFontCache& operator=(const GDownloadedFontCache&) = delete;
  // Invalidates every record through its proxy and lets the proxies go: font objects that
  // still hold a record see it answer IsValid 0.
  virtual ~GDownloadedFontCache();

  // The memory charged to every record.
  virtual uint32_t TotalBytes() const;
  // A proxy for a record made for an equal font, or null; the base knows no rule and answers
  // null.
  virtual GDownloadedFontProxy* Find(GFont* font);
  // Appends an entry holding copies of both descriptions; the cache owns the proxy, which the
  // caller makes as a clone of its own.
  virtual void Add(const GFontInfo& info, const GFontInstanceSpec& spec, GDownloadedFontProxy* proxy);
  // Releases the least recently used soft font that holds memory (of equal stamps the first;
  // a stamp of 0xFFFFFFFF never goes).  `freed` receives the bytes it held, 0 when nothing
  // could go.  Answers the removal's status.
  [[nodiscard]] virtual GStatus EvictOne(uint32_t& freed);
  // Releases every record in list order; the entries stay.  Answers the first failed
  // removal's status, after releasing the rest.
  [[nodiscard]] virtual GStatus ReleaseAll();

  size_t GetEntryCount() const { return entries_.size(); }

 protected:
  struct Entry {
    std::unique_ptr<GDownloadedFontProxy> proxy;
    GFontInfo info;
    GFontInstanceSpec spec;
  };
  const std::vector<Entry>& Entries() const { return entries_; }
  // Lets every entry go: the proxies are dropped, the records stay with the fonts that hold them.
  void RemoveAllEntries() { entries_.clear(); }

 private:
  std::vector<Entry> entries_;
};
