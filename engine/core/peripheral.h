// The stage interface of the job pipeline: every filter, composite, PJL writer and generator
// is a peripheral that takes one command at a time and answers the command to pass on.
#pragma once

#include "engine/core/attribute.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/real.h"
#include "os/kit/rwcstring.h"

#include <vector>

class GAttributeComposite;
class GConfiguration;
class GOutputChannel;
class GState;

// Commands that reach the device operations.
class GCommand;
class GDocumentStart;
class GDocumentCommand;
class GDocumentEnd;
class GDownloadFace;
class GDownloadHeaderCommand;
class GEllipseGraphic;
class GErrorCommand;
class GJobAbort;
class GManualDuplexFirstHalf;
class GPageEnd;
class GPageStart;
class GPassThroughCommand;
class GPathGraphic;
class GPolyBezierGraphic;
class GPolyBezierToGraphic;
class GPolygonGraphic;
class GPolyLineGraphic;
class GPolyLineToGraphic;
class GRasterGraphic;
class GRectangleGraphic;
class GShapeGraphic;
class GTextGraphic;
class GTextStringGraphic;

// Attributes that reach the handlers.
class GBrush;
class GCap;
class GClipToPage;
class GClipToPath;
class GClipToRectangle;
class GClipToSingleRectangle;
class GColorMap;
class GDashedPen;
class GEnumAttribute;
class GFillMode;
class GHalftone;
class GJoint;
class GMedia;
class GMiterJoint;
class GNoBrush;
class GNoPen;
class GPcl5e;
class GPen;
class GPJL;
class GPostScript;
class GRangeAttribute;
class GRasterOperation;
class GStringAttribute;
class GTamsel;
class GTransformAttribute;
class GTray;
class GValueAttribute;

constexpr RWClassID GPeripheralId = 760;

// The phase a stage is in.
enum GPeripheralPhase : int32_t { kPhaseIdle = 0, kPhaseDocument = 1, kPhasePage = 2 };

// Add-on load mode under which a stage never creates or removes add-on proxies.
constexpr int32_t kAddOnsFixed = 2;

class GPeripheral : public GAttribute {
 public:
  TRV_DECLARE_ABSTRACT(GPeripheral);
  GPeripheral();
  explicit GPeripheral(int32_t key);
  // Null states or configuration are replaced by new empty ones; ends with Reset().
  GPeripheral(const RWCString& name, GState* defaultState, GConfiguration* configuration, int32_t key,
              int32_t addOnListKey = 64, int32_t addOnKind = 6, int32_t addOnLoadMode = kAddOnsFixed);
  // Shares the three state objects; no channel, empty caches.
  GPeripheral(const GPeripheral& other);
  GPeripheral& operator=(const GPeripheral& other);
  ~GPeripheral() override;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
  bool IsEqualTo(const MPersistentObject* other) const override;
  MPersistentObject* DeepCopy() const override;

  // Sends every attribute of the current state; answers the last non-zero status.
  [[nodiscard]] GStatus SendToHandler(GPeripheral* handler) override;

  // The command protocol.  The answer carries no reference of this stage: it is the same
  // command, a replacement, a GNoCommand or a GErrorCommand, and the caller takes its own.
  virtual GCommand* ProcessCommand(GCommand* command);
  virtual void SetDefaultState(GState* state);
  virtual void SetCurrentState(GState* state);
  virtual void SetConfiguration(GConfiguration* configuration);
  // The Take operations put a new empty object in place and answer the old one, owned by
  // the caller (a copy when others still held it).
  virtual GState* TakeDefaultState();
  virtual GState* TakeCurrentState();
  virtual GConfiguration* TakeConfiguration();
  virtual void Reset();
  virtual void SetName(const RWCString& name);
  // Runs the handle's command on this stage; a failure puts a GErrorCommand holding the
  // command in the handle.  Answers the handle's command, counted for the caller.
  virtual GCountedHandle ExecuteCommand(GCountedHandle& handle);
  // Walks the members of a composite command through ProcessCommand; answers the composite.
  virtual GCountedHandle ProcessComposite(GCountedHandle& handle);
  virtual void ApplyAttributes(GAttributeComposite* attributes);
  // Sends the changed attributes of the sub-state for the key to this stage's handlers; answers
  // the first failure of a handler (a write that failed in one), else 0.
  [[nodiscard]] virtual GStatus SendChangedAttributes(int32_t key);
  virtual void AddParent(GPeripheral* parent);
  virtual void RemoveParent(GPeripheral* parent);
  virtual void ConfigurationChanged(GPeripheral* peripheral);
  // The sub-state for 244, 246 and 256 (created on first use), else the current state.
  virtual GState* GetStateFor(int32_t key);
  virtual void EnterDocument();
  virtual void EnterPage();
  virtual void EnterIdle();
  // No reference is added by these three.
  virtual GState* GetCurrentState() const;
  virtual GState* GetDefaultState() const;
  virtual GConfiguration* GetConfiguration() const;
  virtual RWCString GetName() const;
  virtual int IsInDocument() const;
  virtual int IsInPage() const;
  virtual int QueryPageFlag();
  // The page's x and y scale; the query state is handed on from stage to stage.
  virtual GRealPoint GetPageScale(GAttributeComposite* jobSettings, GAttributeComposite* pageSettings,
                                  uint32_t pageNumber, int32_t& queryState);
  virtual uint32_t GetPageFlags() = 0;

  // Device operations: each command's Execute calls one of these with itself; 0 = done.
  [[nodiscard]] virtual GStatus DrawArc(GShapeGraphic* command);
  [[nodiscard]] virtual GStatus DrawChord(GShapeGraphic* command);
  [[nodiscard]] virtual GStatus DrawEllipse(GEllipseGraphic* command);
  [[nodiscard]] virtual GStatus EndScanLines(GShapeGraphic* command);
  [[nodiscard]] virtual GStatus DrawPath(GPathGraphic* command);
  [[nodiscard]] virtual GStatus DrawPie(GShapeGraphic* command);
  [[nodiscard]] virtual GStatus DrawPolyBezier(GPolyBezierGraphic* command);
  [[nodiscard]] virtual GStatus DrawPolyBezierTo(GPolyBezierToGraphic* command);
  [[nodiscard]] virtual GStatus DrawPolyLine(GPolyLineGraphic* command);
  [[nodiscard]] virtual GStatus DrawPolyLineTo(GPolyLineToGraphic* command);
  [[nodiscard]] virtual GStatus DrawPolygon(GPolygonGraphic* command);
  [[nodiscard]] virtual GStatus DrawRectangle(GRectangleGraphic* command);
  [[nodiscard]] virtual GStatus DrawRaster(GRasterGraphic* command);
  [[nodiscard]] virtual GStatus DrawRoundRectangle(GShapeGraphic* command);
  [[nodiscard]] virtual GStatus DrawScanLine(GShapeGraphic* command);
  [[nodiscard]] virtual GStatus BeginScanLines(GShapeGraphic* command);
  [[nodiscard]] virtual GStatus DrawTextString(GTextStringGraphic* command);
  [[nodiscard]] virtual GStatus DownloadFace(GDownloadFace* command);
  [[nodiscard]] virtual GStatus StartDocument(GDocumentStart* command);
  [[nodiscard]] virtual GStatus EndDocument(GDocumentEnd* command);
  [[nodiscard]] virtual GStatus EndManualDuplexFirstHalf(GManualDuplexFirstHalf* command);
  [[nodiscard]] virtual GStatus StartPage(GPageStart* command);
  [[nodiscard]] virtual GStatus EndPage(GPageEnd* command);
  [[nodiscard]] virtual GStatus AbortJob(GJobAbort* command);
  [[nodiscard]] virtual GStatus HandleError(GErrorCommand* command);
  [[nodiscard]] virtual GStatus PassThrough(GPassThroughCommand* command);
  [[nodiscard]] virtual GStatus DownloadHeader(GDownloadHeaderCommand* command);
  [[nodiscard]] virtual GStatus DrawText(GTextGraphic* command);
  [[nodiscard]] virtual GStatus Reserved(GCommand* command);

  // Attribute handlers: an attribute's SendToHandler calls the one for its type with itself.
  [[nodiscard]] virtual GStatus SetBrush(GBrush* attribute);
  [[nodiscard]] virtual GStatus SetCap(GCap* attribute);
  [[nodiscard]] virtual GStatus SetClipToPage(GClipToPage* attribute);
  [[nodiscard]] virtual GStatus SetClipToPath(GClipToPath* attribute);
  [[nodiscard]] virtual GStatus SetClipToRectangle(GClipToRectangle* attribute);
  [[nodiscard]] virtual GStatus SetClipToSingleRectangle(GClipToSingleRectangle* attribute);
  [[nodiscard]] virtual GStatus SetColorMap(GColorMap* attribute);
  [[nodiscard]] virtual GStatus SetDashedPen(GDashedPen* attribute);
  [[nodiscard]] virtual GStatus SetFillMode(GFillMode* attribute);
  [[nodiscard]] virtual GStatus SetHalftone(GHalftone* attribute);
  [[nodiscard]] virtual GStatus SetJoint(GJoint* attribute);
  [[nodiscard]] virtual GStatus SetMiterJoint(GMiterJoint* attribute);
  [[nodiscard]] virtual GStatus SetNoBrush(GNoBrush* attribute);
  [[nodiscard]] virtual GStatus SetNoPen(GNoPen* attribute);
  [[nodiscard]] virtual GStatus SetPen(GPen* attribute);
  [[nodiscard]] virtual GStatus SetRasterOperation(GRasterOperation* attribute);
  [[nodiscard]] virtual GStatus SetValueAttribute(GValueAttribute* attribute);
  [[nodiscard]] virtual GStatus SetStringAttribute(GStringAttribute* attribute);
  // Also the handler of GMediaPool, which is an enumerated attribute.
  [[nodiscard]] virtual GStatus SetEnumAttribute(GEnumAttribute* attribute);
  [[nodiscard]] virtual GStatus SetRangeAttribute(GRangeAttribute* attribute);
  [[nodiscard]] virtual GStatus SetTamsel(GTamsel* generator);
  [[nodiscard]] virtual GStatus SetPcl5e(GPcl5e* generator);
  [[nodiscard]] virtual GStatus SetPostScript(GPostScript* generator);
  [[nodiscard]] virtual GStatus SetPJL(GPJL* writer);
  [[nodiscard]] virtual GStatus SetMedia(GMedia* attribute);
  [[nodiscard]] virtual GStatus SetTray(GTray* attribute);
  [[nodiscard]] virtual GStatus SetTransform(GTransformAttribute* attribute);

  int32_t IsActive() const { return active_; }
  void Activate() { active_ = 1; }
  void Deactivate() { active_ = 0; }
  // Puts the add-on proxies the configuration lists before the other children.
  void CreateAddOnProxies();
  void RemoveAddOnProxies();

  int32_t GetPhase() const { return phase_; }
  const std::vector<GPeripheral*>& GetParents() const { return parents_; }
  int32_t GetAddOnListKey() const { return addOnListKey_; }
  int32_t GetAddOnKind() const { return addOnKind_; }
  int32_t GetAddOnLoadMode() const { return addOnLoadMode_; }

  // The output channel the stage writes through.  With owns = 1 the stage deletes it when it
  // is reset or destroyed (and subclasses at the end of the document); a channel it does not
  // own belongs to the stage that created it.
  GOutputChannel* GetOutputChannel() const { return channel_; }
  int32_t OwnsOutputChannel() const { return ownsChannel_; }
  void SetOutputChannel(GOutputChannel* channel, int32_t owns);
  // Attaches the owned channel to the document command that carries it to the later stages, and
  // remembers the command, so that dropping the channel also clears the command's pointer.
  void AttachOwnedChannel(GDocumentCommand* command);
  // Deletes an owned channel (first detaching it from the command that carries it) and forgets
  // the channel either way.
  void DropOutputChannel();

 protected:
  // Forgets the three cached sub-states (the current state changed).
  void ForgetSubStates();
  // Holds a configuration without telling anyone (composites rebuild theirs).
  void HoldConfiguration(GConfiguration* configuration);

 private:
  template <class Stream>
  void SaveFields(Stream& stream) const;
  template <class Stream>
  void RestoreFields(Stream& stream);
  void CopyFrom(const GPeripheral& other);

  RWCString name_;
  GOutputChannel* channel_ = nullptr;
  int32_t ownsChannel_ = 0;
  // The document command an owned channel is attached to.
  GCountedHandle channelCarrier_;
  std::vector<GPeripheral*> parents_;
  // Cached sub-states of the current state; counted, so that a sub-state the current state
  // lets go of never leaves a dangling cache.
  GCountedHandle graphicsState_;
  GCountedHandle pageState_;
  GCountedHandle documentState_;
  int32_t phase_ = kPhaseIdle;
  int32_t addOnListKey_ = 64;
  int32_t addOnKind_ = 6;
  int32_t addOnLoadMode_ = kAddOnsFixed;
  GCountedPtr currentState_;
  GCountedPtr defaultState_;
  GCountedPtr configuration_;
  int32_t active_ = 1;
};

// How a stage reaches the output channel it owns.  The channel is a platform class; its
// module installs these at static initialisation so that the core can abort and delete an
// owned channel without depending on the platform layer.
struct GOwnedChannelOperations {
  GStatus (*abort)(GOutputChannel* channel) = nullptr;
  void (*destroy)(GOutputChannel* channel) = nullptr;
};
void SetOwnedChannelOperations(const GOwnedChannelOperations& operations);
GOwnedChannelOperations GetOwnedChannelOperations();

// Makes the add-on proxy for one item of a configuration's add-on list, or answers null when
// the item names no loadable add-on.  The add-on module installs it; without one no proxies
// are made.
typedef GPeripheral* (*GAddOnProxyCreator)(MPersistentObject* listItem, int32_t kind, int32_t loadMode);
void SetAddOnProxyCreator(GAddOnProxyCreator creator);
GAddOnProxyCreator GetAddOnProxyCreator();

constexpr RWClassID kPeripheralProxyId = 779;
