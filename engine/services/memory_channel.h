// A channel that captures the bytes it is given, for tests of the PJL writer, the generators
// and anything else that writes through a channel.  A write limit makes it answer a short
// write, as a spooler that fails mid-job does.
#pragma once

#include "engine/services/output_channel.h"

#include <string>

class GMemoryChannel : public GOutputChannel {
 public:
  explicit GMemoryChannel(const RWWString& name = RWWString(u"memory"));

  // Starts the job of an open channel; in a job appends the bytes; in any other state writes
  // nothing and answers 0, as the spooler channel does.
  GStatus WriteRaw(const void* bytes, uint32_t count, uint32_t* written) override;
  // 1 while closed, open or in a job.
  int IsOpen() const override;

  // Everything written so far.
  const std::string& Bytes() const { return bytes_; }
  void ClearBytes() { bytes_.clear(); }
  // Number of WriteRaw calls that wrote bytes.
  uint32_t WriteCount() const { return writeCount_; }
  // Accept at most `bytes` more; a write beyond takes what fits and answers 5.
  void SetWriteLimit(size_t bytes);
  void ClearWriteLimit() { limited_ = false; }

 private:
  std::string bytes_;
  uint32_t writeCount_ = 0;
  bool limited_ = false;
  size_t remaining_ = 0;
};
