// A query with a null identifier, on every kind of object a host can reach
// through the two entry points: E_INVALIDARG with the out-pointer cleared,
// never a fault.
#include "graphics/interfaces/batches.h"
#include "graphics/interfaces/bitmap.h"
#include "graphics/interfaces/bitmapfactory.h"
#include "graphics/interfaces/drawdevice.h"
#include "graphics/interfaces/drawlith.h"
#include "graphics/interfaces/factory.h"
#include "graphics/interfaces/filter.h"
#include "graphics/interfaces/font.h"
#include "graphics/interfaces/gradient.h"
#include "graphics/interfaces/oldcompat.h"
#include "graphics/interfaces/path.h"
#include "graphics/interfaces/recorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Malvor;
using namespace Malvor::Graphics;

namespace {

// Walks the objects of each back end from its factory downwards, gathers them as raw pointers, and
// puts the same two null-identifier queries to each entry. One test starts from
// createGraphicsFactory2 and the other from createGraphicsFactory, and both pass their lists to
// expectNullIdentifierRefused. The lists own nothing, so whatever holds the entries has to stay
// alive until that call returns. A parent that could not be made gives a null child, which the
// check then reports by its label.
const char* const kBackends[] = {"DComp", "D2D", "GDI", "GDI+"};

// The pointer is borrowed and carries no reference of its own. The label is what tells the objects
// apart in a failure message.
struct Reached {
  std::string what;
  FUnknown* object;
};

// Every object in `objects` refuses the null identifier and clears *out.
void expectNullIdentifierRefused(const std::vector<Reached>& objects, const char* backend) {
  for (const Reached& r : objects) {
    // A fatal assertion in a helper leaves only the helper. The rest of this list goes unchecked,
    // but the calling test carries on with its next step.
    ASSERT_NE(r.object, nullptr) << backend << ": no " << r.what;
    // The pointer starts out holding its own address, which is certainly not null, so the later
    // comparison with nullptr can pass only if the call really wrote to it.
    void* out = &out;
    EXPECT_EQ(r.object->queryInterface(nullptr, &out), E_INVALIDARG) << backend << ": " << r.what;
    EXPECT_EQ(out, nullptr) << backend << ": " << r.what;
    // A null out-pointer as well: refused, nothing written.
    EXPECT_EQ(r.object->queryInterface(nullptr, nullptr), E_INVALIDARG) << backend << ": " << r.what;
  }
}

TEST(NullIdentifierTest, EveryObjectOfEveryBackendRefusesIt) {
  for (const char* backend : kBackends) {
    IPtr<IFactory2> factory(static_cast<IFactory2*>(createGraphicsFactory2(fuidData(IFactory2::iid), backend)));
    ASSERT_TRUE(factory) << backend;
    std::vector<Reached> objects{{"factory", factory.get()}};

    IBitmapFactory* bitmaps = factory->getBitmapFactory();
    objects.push_back({"bitmap factory", bitmaps});
    // From here down, each step that needs an earlier object tests it first. A missing bitmap
    // factory thus becomes a null "bitmap" entry and a readable failure instead of a crash in the
    // test itself.
    IPtr<IBitmap> bitmap(bitmaps ? bitmaps->createBitmap({8, 8}) : nullptr);
    objects.push_back({"bitmap", bitmap.get()});
    {
      // Checked while held: a bitmap device needs the lock to have ended.
      IPtr<IBitmapPixelAccessor> pixels(bitmap ? bitmap->lockPixels(kLockPremultiplied) : nullptr);
      expectNullIdentifierRefused({{"pixel accessor", pixels.get()}}, backend);
    }

    IFontCollection* fonts = factory->getFontCollection();
    objects.push_back({"font collection", fonts});
    // A collection without families gives null here, so family and face are then reported as
    // missing; family 0 is asked for only when it exists.
    IFontDescription* family = fonts && fonts->getCount() > 0 ? fonts->getFamily(0) : nullptr;
    objects.push_back({"font family", family});
    IPtr<IFontFace> face(family ? family->createFontFace(12, 0) : nullptr);
    objects.push_back({"font face", face.get()});

    IPtr<IGraphicsPath> path(factory->createGraphicsPath());
    objects.push_back({"path", path.get()});
    IPtr<IGraphicsPathAccessor> edit(path ? path->beginEdit() : nullptr);
    objects.push_back({"path accessor", edit.get()});

    IPtr<IDrawDevice> device(bitmap ? factory->createBitmapDrawDevice(bitmap.get()) : nullptr);
    objects.push_back({"bitmap device", device.get()});
    IPtr<IFastLines> lines(device ? device->createFastLines(4) : nullptr);
    objects.push_back({"line batch", lines.get()});
    // Rectangle batches are a GDI+ device's own.
    IPtr<IFastRects> rects(device ? device->createFastRects(4) : nullptr);
    // Checked in both directions: a rectangle batch on another back end fails just as its absence
    // on GDI+ does. Only a batch that exists joins the list, since a null entry would count as an
    // error.
    EXPECT_EQ(rects.get() != nullptr, std::string(backend) == "GDI+") << backend;
    if (rects) objects.push_back({"rectangle batch", rects.get()});

    IBitmapFilterFactory* filters = factory->getBitmapFilterFactory();
    objects.push_back({"filter factory", filters});
    IPtr<IBitmapFilter> filter(filters ? filters->createFilter("Tint") : nullptr);
    objects.push_back({"filter", filter.get()});

    IDrawRecorderFactory* recording = factory->getDrawRecorderFactory();
    objects.push_back({"recorder factory", recording});
    IPtr<IDrawRecorder> recorder(recording ? recording->createRecorder(device.get(), factory.get(), nullptr, true)
                                           : nullptr);
    objects.push_back({"recorder", recorder.get()});
    IPtr<IDrawData> data(recording ? recording->createDrawData() : nullptr);
    objects.push_back({"draw data", data.get()});

    // Gradients exist on the Direct2D back ends only.
    const ColorARGB colors[2] = {0xFF000000u, 0xFFFFFFFFu};
    const double positions[2] = {0, 1};
    IPtr<IGradient> gradient(factory->createGradient(2, colors, positions));
    const bool direct2D = std::string(backend) == "DComp" || std::string(backend) == "D2D";
    // Null is the required answer on GDI and GDI+, not merely a tolerated one.
    EXPECT_EQ(gradient.get() != nullptr, direct2D) << backend;
    if (gradient) objects.push_back({"gradient", gradient.get()});

    expectNullIdentifierRefused(objects, backend);
    // Ends the path edit ahead of everything else. Locals go in reverse order of declaration, so
    // without this the gradient, recorder, batches and device would all be released while the edit
    // was still open.
    edit.reset();
  }
}

TEST(NullIdentifierTest, LegacyFactoriesAndTheirFontsRefuseIt) {
  for (const char* backend : kBackends) {
    OldCompat::IFactory* factory = createGraphicsFactory(backend);
    ASSERT_NE(factory, nullptr) << backend;
    OldCompat::IFontCollectionCompat* fonts = factory->getFontCollection();
    OldCompat::IFontDescriptionCompat* family = fonts && fonts->getCount() > 0 ? fonts->getFontById(0) : nullptr;
    OldCompat::IFontFaceCompat* face = family ? family->createFontFace(12, 0) : nullptr;
    expectNullIdentifierRefused({{"legacy factory", factory},
                                 {"legacy font collection", fonts},
                                 {"legacy font family", family},
                                 {"legacy font face", face}},
                                backend);
    // Of the objects below the factory, only the face is released by hand. The collection and the
    // family are used as borrowed pointers, and the factory's last release is still expected to
    // answer 0.
    if (face) face->release();
    EXPECT_EQ(factory->release(), 0u) << backend;
  }
}

}  // namespace
