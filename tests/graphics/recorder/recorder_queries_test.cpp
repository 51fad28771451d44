// Queries on every object the recorder hands out: which identifiers each
// answers, with which interface part, and that every reference a query adds
// comes back, down to the object's destruction.
#include "graphics/interfaces/batches.h"
#include "graphics/interfaces/drawdevice.h"
#include "graphics/interfaces/recorder.h"
#include "graphics/recorder/draw_data.h"
#include "graphics/recorder/draw_recorder_factory.h"
#include "graphics/recorder/fast_batch_interlayer.h"
#include "graphics/recorder/record_device.h"
#include "tests/graphics/recorder/fake_target_device.h"
#include "tests/support/heap_control.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace Malvor;
using namespace Malvor::Graphics;
using Malvor::TestSupport::FakeTargetDevice;

namespace {

// A device's own interface on its batches, which it finds through the
// recorder's wrapper.
class IDeviceOwnBatch : public FUnknown {
 public:
  // The two batch classes below carry this identifier, so a query that finds it on a wrapper must
  // have been passed on to the wrapped batch.
  MALVOR_DECLARE_IID("{639B657B-7AA8-47CB-BEB2-6C8E82E32C6C}");
};

// Two interfaces give this object two FUnknown parts at different addresses, so a test must name
// the part it expects.
class DeviceLines
    : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<IFastLines, IDeviceOwnBatch>> {
 public:
  ResultCode addLine(const Geometry::VPoint<double>&, const Geometry::VPoint<double>&) override { return S_OK; }
};

class DeviceRects
    : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<IFastRects, IDeviceOwnBatch>> {
 public:
  ResultCode addRect(const Geometry::VRect<double>&) override { return S_OK; }
};

// Reads the reference count by adding a reference and taking the result of its release. The caller
// must hold a reference, because at zero the release would destroy the object.
uint32 countOf(FUnknown* object) {
  object->addRef();
  return object->release();
}

constexpr FUIDBytes kUnknownIid = fuidFromText("{2A0F3F5E-41C7-4B0D-9A47-0C3E2B9D6F11}");

struct Answer {
  const char* name;
  const uint8* iid;
  ResultCode result;
  FUnknown* part;  // the part handed out on S_OK
};

// The object under test (one reference, the test's) and what each query of
// it answers.
struct Subject {
  FUnknown* object;
  std::vector<Answer> answers;
};

// Runs each query and checks the code, the exact part and the reference it adds. The part may
// belong to another object, as with the device's own batch behind a wrapper, so its count is
// followed apart from the subject's.
void checkQueries(const std::string& name, const Subject& subject) {
  for (const Answer& a : subject.answers) {
    const std::string where = name + ": " + a.name;
    const uint32 objectCount = countOf(subject.object);
    const uint32 partCount = a.part ? countOf(a.part) : 0;
    // Starting from a junk address that is not null shows whether a refused query really sets the
    // result to null.
    void* got = &got;
    EXPECT_EQ(subject.object->queryInterface(a.iid, &got), a.result) << where;
    if (a.result == S_OK) {
      // An unexpected pointer must not be released below, so the check stops here. It leaves only
      // this function, and the caller still releases the object.
      ASSERT_EQ(got, static_cast<void*>(a.part)) << where;
      EXPECT_EQ(countOf(a.part), partCount + 1) << where;
      static_cast<FUnknown*>(got)->release();
      EXPECT_EQ(countOf(a.part), partCount) << where;
    } else {
      EXPECT_EQ(got, nullptr) << where;
    }
    EXPECT_EQ(countOf(subject.object), objectCount) << where;
  }
  EXPECT_EQ(subject.object->queryInterface(fuidData(FUnknown::iid), nullptr), E_INVALIDARG) << name;
  void* got = &got;
  // A null identifier is refused with the same code as a null result pointer, but here there is a
  // result to set, and it must become null.
  EXPECT_EQ(subject.object->queryInterface(nullptr, &got), E_INVALIDARG) << name;
  EXPECT_EQ(got, nullptr) << name;
}

// An interlayer over a device's batch that has an interface of the device's
// own; OtherBatch is the batch kind it is not.
template <class Interlayer, class Batch, class Iterator, class DeviceBatch, class OtherBatch>
Subject interlayerSubject() {
  // The wrapper takes over the one reference this object is born with: the test never releases it,
  // yet the heap check at the end expects it gone.
  DeviceBatch* own = new DeviceBatch();
  auto* interlayer = static_cast<Interlayer*>(Interlayer::create(own));
  // The wrapper is a batch and an iterator, each with its own FUnknown part, so the cast has to go
  // through Batch.
  FUnknown* batch = static_cast<Batch*>(interlayer);
  return Subject{batch,
                 {{"batch", fuidData(Batch::iid), S_OK, batch},
                  {"FUnknown", fuidData(FUnknown::iid), S_OK, batch},
                  {"iterator", fuidData(Iterator::iid), S_OK, static_cast<Iterator*>(interlayer)},
                  {"the device's own", fuidData(IDeviceOwnBatch::iid), S_OK, static_cast<IDeviceOwnBatch*>(own)},
                  {"the other batch kind", fuidData(OtherBatch::iid), E_NOINTERFACE, nullptr},
                  {"other", fuidData(kUnknownIid), E_NOINTERFACE, nullptr}}};
}

TEST(RecorderQueries, EachObjectAnswersItsOwnIdentifiersWithTheirPartsAndRefusesOthers) {
  const uint8* drawDataIid = fuidData(IDrawData::iid);
  const uint8* libraryIid = fuidData(kLibraryDrawDataIid);
  const uint8* unknownIid = fuidData(kUnknownIid);
  const uint8* funknownIid = fuidData(FUnknown::iid);

  // The entries are functions rather than finished objects so that each object is made, queried
  // and destroyed within the span that the heap count covers.
  std::vector<std::pair<std::string, std::function<Subject()>>> subjects = {
      {"draw data",
       [&] {
         DrawData* data = DrawData::create();
         FUnknown* part = static_cast<IDrawDataPrivate*>(data);
         return Subject{part,
                        {{"IDrawData", drawDataIid, S_OK, part},
                         {"library draw data", libraryIid, S_OK, part},
                         {"FUnknown", funknownIid, S_OK, part},
                         {"IDrawRecorderFactory", fuidData(IDrawRecorderFactory::iid), E_NOINTERFACE, nullptr},
                         {"other", unknownIid, E_NOINTERFACE, nullptr}}};
       }},
      {"draw-recorder factory",
       [&] {
         FUnknown* factory = DrawRecorderFactory::create();
         return Subject{factory,
                        {{"IDrawRecorderFactory", fuidData(IDrawRecorderFactory::iid), S_OK, factory},
                         {"FUnknown", funknownIid, S_OK, factory},
                         {"IDrawData", drawDataIid, E_NOINTERFACE, nullptr},
                         {"library draw data", libraryIid, E_NOINTERFACE, nullptr},
                         {"other", unknownIid, E_NOINTERFACE, nullptr}}};
       }},
      {"lines interlayer",
       interlayerSubject<FastLinesInterlayer, IFastLines, IFastLinesIterator, DeviceLines, IFastRects>},
      {"rects interlayer",
       interlayerSubject<FastRectsInterlayer, IFastRects, IFastRectsIterator, DeviceRects, IFastLines>},
      {"recorder over a device with extensions",
       [&] {
         auto* target = new FakeTargetDevice(true);
         auto* recorder = static_cast<RecordDevice*>(RecordDevice::create(target, nullptr, nullptr, false));
         // The recorder holds a reference of its own, so the test gives up its one here and the
         // device lives exactly as long as the recorder.
         target->release();
         FUnknown* self = static_cast<IDrawRecorder*>(recorder);
         // The extension queries must yield the recorder's own parts rather than the device's, or
         // calls on them would go past the recorder.
         return Subject{self,
                        {{"IDrawRecorder", fuidData(IDrawRecorder::iid), S_OK, self},
                         {"IDrawDevice", fuidData(IDrawDevice::iid), S_OK, self},
                         {"FUnknown", funknownIid, S_OK, self},
                         {"IDrawDeviceExt1", fuidData(IDrawDeviceExt1::iid), S_OK,
                          static_cast<IDrawDeviceExt1*>(recorder)},
                         {"IDrawDeviceExt2", fuidData(IDrawDeviceExt2::iid), S_OK,
                          static_cast<IDrawDeviceExt2*>(recorder)},
                         {"IDrawDeviceGradient", fuidData(IDrawDeviceGradient::iid), S_OK,
                          static_cast<IDrawDeviceGradient*>(recorder)},
                         {"IDrawDeviceMesh", fuidData(IDrawDeviceMesh::iid), S_OK,
                          static_cast<IDrawDeviceMesh*>(recorder)},
                         {"ITextDevice", fuidData(ITextDevice::iid), E_NOINTERFACE, nullptr},
                         {"IDrawData", drawDataIid, E_NOINTERFACE, nullptr},
                         {"other", unknownIid, E_NOINTERFACE, nullptr}}};
       }},
      {"recorder over a device without extensions",
       [&] {
         // The answer for an extension depends on the target: the same recorder class refuses Ext1
         // and Mesh here.
         auto* target = new FakeTargetDevice(false);
         FUnknown* self = RecordDevice::create(target, nullptr, nullptr, false);
         target->release();
         return Subject{self,
                        {{"IDrawDevice", fuidData(IDrawDevice::iid), S_OK, self},
                         {"IDrawDeviceExt1", fuidData(IDrawDeviceExt1::iid), E_NOINTERFACE, nullptr},
                         {"IDrawDeviceMesh", fuidData(IDrawDeviceMesh::iid), E_NOINTERFACE, nullptr}}};
       }},
      {"recorder without a target",
       [&] {
         // Without a target the recorder still answers for itself, but an extension or an unknown
         // identifier gives E_UNEXPECTED instead of E_NOINTERFACE, as there is no device to settle
         // the question.
         FUnknown* self = RecordDevice::create(nullptr, nullptr, nullptr, false);
         return Subject{self,
                        {{"IDrawRecorder", fuidData(IDrawRecorder::iid), S_OK, self},
                         {"FUnknown", funknownIid, S_OK, self},
                         {"IDrawDeviceExt1", fuidData(IDrawDeviceExt1::iid), E_UNEXPECTED, nullptr},
                         {"other", unknownIid, E_UNEXPECTED, nullptr}}};
       }},
  };

  // Taken after the list of subjects is built, since that list still lives at the last comparison
  // and must not count as a leak.
  const int64 before = TestSupport::liveHeapBlocks();
  for (auto& [name, make] : subjects) {
    const Subject subject = make();
    ASSERT_NE(subject.object, nullptr) << name;
    EXPECT_EQ(countOf(subject.object), 1u) << name;
    checkQueries(name, subject);
    // Zero proves that this was the last reference and that the queries returned what they took.
    EXPECT_EQ(subject.object->release(), 0u) << name;
  }
  EXPECT_EQ(TestSupport::liveHeapBlocks(), before);
}

}  // namespace
