// The draw recorder: the factory every graphics factory hands out
// (IFactory2::getDrawRecorderFactory), the recording draw device, the player,
// the draw data that carries a recording in memory, and the two interfaces a
// host's context object supplies.
//
// Results are ResultCode unless another type is given; "new" results carry
// one reference for the caller; interface arguments are borrowed for the
// call.
#pragma once

#include "foundation/funknown.h"
#include "graphics/interfaces/drawdevice.h"
#include "graphics/interfaces/forward.h"
#include "graphics/interfaces/geometry.h"

namespace Malvor {
namespace Graphics {

// IDrawPlayer::play flags.
enum DrawPlayerFlags : uint32 {
  kPlayShowClipRects = 1,  // draws the recorded clip rectangles over the replay
};

// A recording held in memory. Draw data fresh from createDrawData holds no
// recording: no commands, size 0 x 0, and it plays nothing.
class IDrawData : public FUnknown {
 public:
  // Slot 3: a text describing command `index` (new), or null past the count.
  virtual IString* getItemText(uint32 index) = 0;
  // Slot 4: the number of commands.
  virtual uint32 getItemCount() = 0;
  // Slot 5: the size the recording's recorder was made with. The record
  // comes back through the pointer after `this`, as Windows compilers return
  // records from member functions; call the convenience overload below.
  virtual Geometry::VSize<double>* getSize(Geometry::VSize<double>* result) = 0;
  Geometry::VSize<double> getSize() {
    Geometry::VSize<double> r;
    return *getSize(&r);
  }
  // Slot 6: the device-space bounds of the first clip the recording set
  // that covers anything, returned as getSize returns; all 0 when there was
  // none, and for loaded recordings (a saved recording does not keep them).
  virtual Geometry::VRect<double>* getBounds(Geometry::VRect<double>* result) = 0;
  Geometry::VRect<double> getBounds() {
    Geometry::VRect<double> r;
    return *getBounds(&r);
  }
  // Slot 7: whether command `index` exists.
  virtual bool hasItem(uint32 index) = 0;

  // The library's draw-data objects answer this identifier with a table that
  // continues with private slots after slot 7.
  MALVOR_DECLARE_IID("{08259724-4E50-444F-B1B0-3FF8B7DE1C08}");
};

// The recording draw device: slots 0 to 26 are those of IDrawDevice.
//
// A recording holds the bitmaps, fonts, paths, gradients and line and
// rectangle batches it was given by reference, and describes them only when
// it is written or handed over. So a bitmap drawn into after it was drawn
// here is saved with its new pixels, and a line batch drawn with one line
// and then given a second replays two lines at both of its draws.
//
// Numbers are saved as text: a single number (a pen width, an alpha, a font
// height) keeps 6 significant digits; points, rectangles, sizes, matrices,
// line styles and mesh coordinates keep 6 decimals.
//
// A drawing call whose command cannot be recorded for lack of memory
// answers E_OUTOFMEMORY and leaves the recording as it was before the call;
// the target may still have received the call.
class IDrawRecorder : public IDrawDevice {
 public:
  // Slot 27: hands the recording so far to the draw data, which must be the
  // library's own (createDrawData): its commands, and its bitmaps, fonts,
  // paths and gradients as these very objects. The recorder then starts a
  // new recording: later commands go into it, and a later getDrawData or
  // writeRecording holds only them. E_INVALIDARG for other draw data or a
  // context that does not answer IResourceFactory.
  virtual ResultCode getDrawData(IDrawData* target, FUnknown* context) = 0;
  // Slot 28: writes the recording so far (since creation or the last
  // getDrawData) to the stream as XML, bitmaps as PNG images encoded through
  // the bitmap factory of the factory given to createRecorder; the recording
  // goes on, and a later write holds it all again. A font is
  // saved as its family name, size and style; one that cannot be described
  // (a face without a family) or whose family the loading factory lacks is
  // loaded as no font, and its text is not drawn on replay. E_INVALIDARG for
  // a null stream, a context that does not answer IResourceFactory, or a
  // recorder made without a factory or whose factory offers no PNG encoder;
  // E_FAIL when the stream cannot be written.
  virtual ResultCode writeRecording(IBStream* stream, FUnknown* context) = 0;

  MALVOR_DECLARE_IID("{966AFF33-DF59-4C3B-8CA4-AC5EE21D23AC}");
};

// Replays recordings onto draw devices.
class IDrawPlayer : public FUnknown {
 public:
  // Slot 3: replays the first maxCommands commands of the data (0 plays
  // nothing; a count not below the number of commands plays all) onto the
  // device, with DrawPlayerFlags; any drawing state the recording left saved
  // is restored at the end. Commands naming a resource the data lacks, and
  // extension calls the device does not answer, are skipped. The data's
  // resources belong to one back end: play it onto devices of that back end.
  // E_INVALIDARG for a null device or data that is not the library's own
  // draw data; otherwise S_OK, whatever the device answered.
  virtual ResultCode play(IDrawDevice* device, IDrawData* data, uint32 maxCommands, uint32 flags) = 0;

  MALVOR_DECLARE_IID("{1F1C8E26-4A4A-4F49-B537-894E0E1CB30A}");
};

class IDrawRecorderFactory : public FUnknown {
 public:
  // Slot 3: a new recording device over the target (which receives every
  // call unless recordOnly), for the factory's resources and the size (may
  // be null).
  virtual IDrawRecorder* createRecorder(IDrawDevice* target, IFactory* factory, const Geometry::VSize<double>* size,
                                        bool recordOnly) = 0;
  // Slot 4: a new player, or null when memory runs out.
  virtual IDrawPlayer* createPlayer() = 0;
  // Slot 5: a new, empty draw data for IDrawRecorder::getDrawData to fill,
  // or null when memory runs out.
  virtual IDrawData* createDrawData() = 0;
  // Slot 6: a new draw data read from the stream, its resources created
  // through the target factory (any back end). The context must answer
  // IResourceFactory. Null for a null argument, another context, or a stream
  // that holds no recording. A bitmap, font, path or gradient that cannot be
  // made leaves its place empty, and the commands that name it are skipped
  // when played.
  virtual IDrawData* loadDrawData(IBStream* stream, IFactory* targetFactory, FUnknown* context) = 0;

  MALVOR_DECLARE_IID("{E3B44DED-7FC4-464F-94CB-1AAA1858366A}");
};

// Implemented by the host: a list of objects.
class IObjectList : public FUnknown {
 public:
  // Slot 3: the number of objects.
  virtual int32 getCount() = 0;
  // Slot 4: object `index` (borrowed).
  virtual FUnknown* getAt(int32 index) = 0;
  // Slot 5: appends the object; the list keeps its own reference.
  virtual ResultCode add(FUnknown* object) = 0;

  MALVOR_DECLARE_IID("{8E8562D8-67F5-4576-8175-61CFC2B134E3}");
};

// Implemented by the host's context object (loadDrawData, getDrawData,
// writeRecording). The library asks it only for IObjectList.
class IResourceFactory : public FUnknown {
 public:
  // Slot 3: makes a new object answering the interface `iid` and stores it,
  // with one reference for the caller, in *out; 0 on success.
  virtual ResultCode createInstance(const uint8 iid[16], void** out) = 0;

  MALVOR_DECLARE_IID("{EEC89683-80DB-4336-9177-273E138A763B}");
};

}  // namespace Graphics
}  // namespace Malvor
