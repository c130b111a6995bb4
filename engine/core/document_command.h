// The document boundaries of a job and the job abort.  A document command carries the
// document settings (a GState under key 246), the document and port names and the output
// channel every stage writes through.
#pragma once

#include "engine/core/command.h"
#include "os/kit/rwwstring.h"

class GOutputChannel;
class GPdlDevice;
class GState;

constexpr RWClassID GDocumentCommandId = 704;
constexpr RWClassID GDocumentStartId = 705;
constexpr RWClassID GDocumentEndId = 706;
constexpr RWClassID GJobAbortId = 713;

class GDocumentCommand : public GCommand {
 public:
  TRV_DECLARE_ABSTRACT(GDocumentCommand);
  // Without a state the command makes an empty one; a given state gets key 246.
  explicit GDocumentCommand(int32_t key = 0);
  GDocumentCommand(const RWWString& documentName, const RWWString& portName, int32_t key = 0);
  GDocumentCommand(GState* attributes, int32_t key = 0);
  GDocumentCommand(const RWWString& documentName, const RWWString& portName, GState* attributes, int32_t key = 0);
  // Copies the names and the channel pointer; neither copy owns the channel.
  GDocumentCommand(const GDocumentCommand& other) = default;
  GDocumentCommand& operator=(const GDocumentCommand& other);

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
  bool IsEqualTo(const MPersistentObject* other) const override;

  // Keeps only a GState (its key becomes 246); anything else is destroyed.
  void SetAttributes(MPersistentObject* object) override;

  void SetDocumentName(const RWWString& name) { documentName_ = name; }
  const RWWString& GetDocumentName() const { return documentName_; }
  void SetPortName(const RWWString& name) { portName_ = name; }
  const RWWString& GetPortName() const { return portName_; }
  // The command never owns the channel: the stage that created it deletes it and clears the
  // pointer here (DetachChannel) before the command can reach another stage.
  void SetChannel(GOutputChannel* channel) { channel_ = channel; }
  GOutputChannel* GetChannel() const { return channel_; }
  GOutputChannel* DetachChannel();

 protected:
  bool DocumentEquals(const MPersistentObject* other) const;

 private:
  template <class Stream>
  void SaveFields(Stream& stream) const;
  template <class Stream>
  void RestoreFields(Stream& stream);
  void HoldState(GState* attributes);

  RWWString documentName_;
  RWWString portName_;
  GOutputChannel* channel_ = nullptr;
};

class GDocumentStart : public GDocumentCommand {
 public:
  TRV_DECLARE_CLASS(GDocumentStart);
  GDocumentStart() = default;
  GDocumentStart(const RWWString& documentName, const RWWString& portName, GPdlDevice* device, int32_t key = 0);
  GDocumentStart(const RWWString& documentName, const RWWString& portName, GPdlDevice* device, GState* attributes,
                 int32_t key = 0);
  GDocumentStart(const GDocumentStart& other) = default;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
  bool IsEqualTo(const MPersistentObject* other) const override;
  [[nodiscard]] GStatus Execute(GPeripheral* peripheral) override;

  // The device that started the job (not owned), or null.
  GPdlDevice* GetDevice() const { return device_; }

 private:
  template <class Stream>
  void SaveFields(Stream& stream) const;
  template <class Stream>
  void RestoreFields(Stream& stream);

  GPdlDevice* device_ = nullptr;
};

class GDocumentEnd : public GDocumentCommand {
 public:
  TRV_DECLARE_CLASS(GDocumentEnd);
  explicit GDocumentEnd(int32_t key = 0) : GDocumentCommand(key) {}
  GDocumentEnd(const RWWString& documentName, const RWWString& portName, int32_t key = 0)
      : GDocumentCommand(documentName, portName, key) {}
  GDocumentEnd(const RWWString& documentName, const RWWString& portName, GState* attributes, int32_t key = 0)
      : GDocumentCommand(documentName, portName, attributes, key) {}
  GDocumentEnd(const GDocumentEnd& other) = default;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
  [[nodiscard]] GStatus Execute(GPeripheral* peripheral) override;
};

class GJobAbort : public GCommand {
 public:
  TRV_DECLARE_CLASS(GJobAbort);
  explicit GJobAbort(int32_t key = 0) : GCommand(key) {}
  GJobAbort(const GJobAbort& other) = default;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
  [[nodiscard]] GStatus Execute(GPeripheral* peripheral) override;
};

// How a document start names its device in a stream: the driver server's id for the device,
// and the device registered under an id (null when none).  The driver server installs them;
// without them a device is neither stored nor found.
struct GDocumentDeviceLookup {
  uint32_t (*serverIdOf)(GPdlDevice* device) = nullptr;
  GPdlDevice* (*lookUp)(uint32_t id) = nullptr;
};
void SetDocumentDeviceLookup(const GDocumentDeviceLookup& lookup);
