// The tagged settings stream: a settings tree as one record per object behind a signature,
// compact (16-bit versions and keys, the DEVMODE's settings blob) or wide (32-bit, objects kept
// in printer data).  Reading merges the stream into the device's default settings, so that
// stale, foreign or unknown entries are dropped and missing ones supplied.
#pragma once

#include "engine/core/attribute_composite.h"

#include <cstdint>
#include <memory>

class GInputStreamWrapper;
class GOutputStreamWrapper;
class GSettingsSource;
class MPersistentObject;
class RWvistream;
class RWvostream;

// Modes of Write and Read.
constexpr int kSettingsCompact = 0;
constexpr int kSettingsWide = 1;

constexpr int kSettingsSignatureLength = 20;
constexpr uint8_t kSettingsSignatureByte = 0x73;

class GSettingsStreamer {
 public:
  // Compact form; the reference tree is built by the first Read.
  GSettingsStreamer();
  ~GSettingsStreamer();
  GSettingsStreamer(const GSettingsStreamer&) = delete;
  GSettingsStreamer& operator=(const GSettingsStreamer&) = delete;

  // Writes the signature and the tree (a null tree: the signature alone).  The wrapper must
  // tell and set the offset of the stream for the length back-patch.  1 when the whole tree
  // is in the stream; 0 for an unknown mode (nothing written), an object without a record
  // (what came before it stays, closed by lengths and end bytes), a length past 16 bits or a
  // failed stream.
  int Write(const MPersistentObject* tree, RWvostream& stream, GOutputStreamWrapper& wrapper, int mode);

  // A new tree owned by the caller, or null (unknown mode, wrong signature, an outermost
  // record the defaults do not know, no device for the first read).  The device supplies the
  // reference tree on the first read; later reads keep it.
  MPersistentObject* Read(RWvistream& stream, GInputStreamWrapper& wrapper, GSettingsSource* device, int mode);

  // The tree every read merges against; null before the first read.
  const GAttributeComposite* GetReferenceTree() const { return reference_.get(); }
  // Builds the reference tree from the device (replacing any earlier one); 0 without a device.
  int BuildReferenceTree(GSettingsSource* device);

 private:
  bool compact_ = true;
  std::unique_ptr<GAttributeComposite> reference_;
};
