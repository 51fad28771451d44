// Every identifier of the interface set, byte for byte against its registry
// text. The expected bytes come from the system's own GUID parser
// (IIDFromString), so they do not depend on fuidFromText.
#include "graphics/d2d/d2d_native_interfaces.h"
#include "graphics/dcomp/visual_accessor.h"
#include "graphics/interfaces/bitmap.h"
#include "graphics/interfaces/bitmapfactory.h"
#include "graphics/interfaces/batches.h"
#include "graphics/interfaces/codec.h"
#include "graphics/interfaces/colorspace.h"
#include "graphics/interfaces/drawdevice.h"
#include "graphics/interfaces/factory.h"
#include "graphics/interfaces/filter.h"
#include "graphics/interfaces/oldcompat.h"
#include "graphics/interfaces/font.h"
#include "graphics/interfaces/gradient.h"
#include "graphics/interfaces/path.h"
#include "graphics/interfaces/presentation.h"
#include "graphics/interfaces/recorder.h"
#include "graphics/interfaces/texture.h"

#include <gtest/gtest.h>
#include <objbase.h>

#include <cstring>
#include <set>
#include <string>
#include <type_traits>

namespace Malvor {
namespace {

// One row of the table below pairs the bytes an interface exposes with the registry text they must
// equal. Both table-driven tests walk the whole array, so a new row gets the text check and the
// distinctness check without further edits.
struct IdentifierCase {
  // Printed when a check on the row fails. The distinctness test also compares it as a string to
  // pick out one row, so renaming a row can change what is tested.
  const char* name;
  // Only a pointer is kept, with no length, so it must refer to 16 bytes that are still valid when
  // the tests run. The readers pass the 16 themselves.
  const uint8* bytes;
  // Wide because IIDFromString takes UTF-16 text, and written with the enclosing braces, which
  // that parser requires.
  const wchar_t* text;
};

// A row whose iid and text disagree fails the text check, and a row pasted twice fails the
// distinctness check. D2DGradient and D2DPathGeometry carry the same text, so both pass the first
// check, and the second one is skipped in the other. The groups in the text are numbers, not bytes
// in memory order: 07CE4A20 starts with the byte 20 once stored.
const IdentifierCase kIdentifiers[] = {
    {"IFactory", fuidData(Graphics::IFactory::iid), L"{48C1CA36-DAB4-4F6D-B005-DCB4AF2543B2}"},
    {"IFactory2", fuidData(Graphics::IFactory2::iid), L"{08944F1B-8BB9-49CF-8C06-7F7479CBB6A7}"},
    {"OldCompat::IFactory", fuidData(Graphics::OldCompat::IFactory::iid), L"{8F42CCBF-88AC-43E5-A075-D3786D8ED9F9}"},
    {"OldCompat::IFontCollectionCompat", fuidData(Graphics::OldCompat::IFontCollectionCompat::iid), L"{498712FC-30B3-4272-A381-45BC34991F83}"},
    {"OldCompat::IFontDescriptionCompat", fuidData(Graphics::OldCompat::IFontDescriptionCompat::iid), L"{488E03BA-5632-4AC8-BA43-1EE0721D2632}"},
    {"OldCompat::IFontFaceCompat", fuidData(Graphics::OldCompat::IFontFaceCompat::iid), L"{C018DEC2-EE86-4889-8FFC-C32021156B68}"},
    {"IFactoryWin", fuidData(Graphics::IFactoryWin::iid), L"{21EA6D51-46E3-443C-91BA-876D1F1FCC34}"},
    {"IFactoryDirect2D", fuidData(Graphics::IFactoryDirect2D::iid), L"{DC16696C-EEF9-4142-9773-5D6C69AA2620}"},
    {"IFactoryDirect2DExt", fuidData(Graphics::IFactoryDirect2DExt::iid), L"{CDF236A4-DE9E-5D49-95F1-E39A817AF0FE}"},
    {"IFactoryDirectComposition", fuidData(Graphics::IFactoryDirectComposition::iid), L"{664E5774-7D8D-0143-84CF-35F6F34CDA05}"},
    {"IFactoryDirect2DTextures", fuidData(Graphics::IFactoryDirect2DTextures::iid), L"{8B62F202-DCDC-4630-AF9C-3D6E8E46D2EF}"},
    {"IFactoryDirectCompositionSwapChain", fuidData(Graphics::IFactoryDirectCompositionSwapChain::iid), L"{8B796360-7D9E-564C-ABE7-AE573A4BD6A7}"},
    {"IWindowSwapChain", fuidData(Graphics::IWindowSwapChain::iid), L"{80553C40-EFEC-4BF0-B3BD-B00E4C5CC5D9}"},
    {"IDirtyRectList", fuidData(Graphics::IDirtyRectList::iid), L"{D3F77AA9-7F7E-7A4D-B39B-2B493C2C13B3}"},
    {"IDirectCompositionSurface", fuidData(Graphics::IDirectCompositionSurface::iid), L"{036C7377-6B51-8A49-851B-CE25365D50AD}"},
    {"IFactoryDirect2DTexture", fuidData(Graphics::IFactoryDirect2DTexture::iid), L"{3A13FC83-09D7-4A50-AB64-C2FE23CBBB45}"},
    {"IDirectCompositionSwapChain", fuidData(Graphics::IDirectCompositionSwapChain::iid), L"{0E264D1D-A12B-7D4F-8EBD-6B73A97CC199}"},
    {"DirectComposition::IVisualAccessor", fuidData(Graphics::DirectComposition::IVisualAccessor::iid), L"{A38B4B15-6736-1E42-AE41-0F152C038C44}"},
    {"ID2DPrintControl", fuidData(Graphics::ID2DPrintControl::iid), L"{15F0AC85-9EC1-7E4F-9F97-3734D5B25D2D}"},
    {"D2DGradient", fuidData(Graphics::D2DGradient::iid), L"{B235EBC1-1D9E-4475-8E25-C6C3C134D896}"},
    {"D2DPathGeometry", fuidData(Graphics::D2DPathGeometry::iid), L"{B235EBC1-1D9E-4475-8E25-C6C3C134D896}"},
    {"IDrawDevice", fuidData(Graphics::IDrawDevice::iid), L"{6E727823-3816-41DB-901F-DD227B17F153}"},
    {"IPermanentDrawDevice", fuidData(Graphics::IPermanentDrawDevice::iid), L"{07CE4A20-A127-40EB-AD04-678906D195C9}"},
    {"IDrawDeviceExt1", fuidData(Graphics::IDrawDeviceExt1::iid), L"{A01208C5-2719-437F-BC3A-4A9783B010EC}"},
    {"IDrawDeviceExt2", fuidData(Graphics::IDrawDeviceExt2::iid), L"{6504EFB4-120C-4C17-967A-2E4AC69F90AD}"},
    {"IDrawDeviceGradient", fuidData(Graphics::IDrawDeviceGradient::iid), L"{A40DCFE2-B4F7-4FCA-B8E1-B99DD8E9C2B0}"},
    {"IDrawDeviceMesh", fuidData(Graphics::IDrawDeviceMesh::iid), L"{0D6CCF1D-3B05-4AAB-9FA2-C059C4830669}"},
    {"IDrawDeviceTextureV2", fuidData(Graphics::IDrawDeviceTextureV2::iid), L"{E10BD6A9-B2E7-49E6-9B58-CE4F6474872C}"},
    {"IDrawDeviceOneTimePathDrawing", fuidData(Graphics::IDrawDeviceOneTimePathDrawing::iid), L"{9514BA53-88D7-45E2-A9A1-1A598791EB38}"},
    {"IBitmapInterpolationDrawing", fuidData(Graphics::IBitmapInterpolationDrawing::iid), L"{3DFCB69C-2E70-4F0F-B3D1-F41CE23BFC1A}"},
    {"ITextDevice", fuidData(Graphics::ITextDevice::iid), L"{B472B5D3-5150-46CA-AC4E-AFB8C35F9F61}"},
    {"ID2DDrawDevice", fuidData(Graphics::ID2DDrawDevice::iid), L"{973CF036-6F2C-7C41-A0B6-FA650F6407FB}"},
    {"IGDIInterOpDrawDevice", fuidData(Graphics::IGDIInterOpDrawDevice::iid), L"{2630D16F-C120-B143-A8B6-D564E470E014}"},
    {"ID2DTextureDrawDevice", fuidData(Graphics::ID2DTextureDrawDevice::iid), L"{85F6E8D0-653E-4AE4-B11C-1D56F7CE7BA1}"},
    {"IFastLines", fuidData(Graphics::IFastLines::iid), L"{FED67522-858C-4ACA-8A02-BA408249C740}"},
    {"IFastLinesIterator", fuidData(Graphics::IFastLinesIterator::iid), L"{F62CA551-8E7C-4E7B-8AE1-58D8623DA27A}"},
    {"IFastLinesAccessor", fuidData(Graphics::IFastLinesAccessor::iid), L"{D3517F06-11D2-471C-9232-80441B99651E}"},
    {"ID2DFastLines", fuidData(Graphics::ID2DFastLines::iid), L"{084BF2A9-D92D-AD4D-A5C7-8C63025A36D7}"},
    {"IFastRects", fuidData(Graphics::IFastRects::iid), L"{60F77F1C-109C-496E-B635-9F3353807517}"},
    {"IFastRectsIterator", fuidData(Graphics::IFastRectsIterator::iid), L"{F04E4362-0962-4591-BCA7-F84B01F58D25}"},
    {"IFastRectsAccessor", fuidData(Graphics::IFastRectsAccessor::iid), L"{C9942408-2105-4AF6-B26A-F345D37B389F}"},
    {"IGraphicsPath", fuidData(Graphics::IGraphicsPath::iid), L"{395C40B4-97DA-44AC-907B-E0221F636EC2}"},
    {"IGraphicsPathAccessor", fuidData(Graphics::IGraphicsPathAccessor::iid), L"{621D50E3-99F0-4D9D-8264-360ADF0C11E0}"},
    {"IGraphicsPathIterator", fuidData(Graphics::IGraphicsPathIterator::iid), L"{4F826C48-91C4-437A-8D96-A3367A9450E0}"},
    {"IGradient", fuidData(Graphics::IGradient::iid), L"{ABE9FCF9-8749-407D-A595-6E2858184A82}"},
    {"IGradientIterator", fuidData(Graphics::IGradientIterator::iid), L"{7EF2DB03-C3D7-44F5-8BB7-9BFAAC3F262B}"},
    {"IGradientAccessor", fuidData(Graphics::IGradientAccessor::iid), L"{142684D2-5DD6-4733-BED3-1118FC06850F}"},
    {"IBitmap", fuidData(Graphics::IBitmap::iid), L"{742D5252-5741-4C5E-BF18-C4659BE2BDC1}"},
    {"IWinBitmap", fuidData(Graphics::IWinBitmap::iid), L"{2E21C56F-AAC2-8E44-B935-DEF246D2B2DF}"},
    {"ID2DBitmap", fuidData(Graphics::ID2DBitmap::iid), L"{8D1343F8-D713-A948-BD14-C29869589DF7}"},
    {"ID2DBitmap2", fuidData(Graphics::ID2DBitmap2::iid), L"{783F64C1-8529-3D48-9D33-FC10AB7BED19}"},
    {"IBitmapPixelAccessor", fuidData(Graphics::IBitmapPixelAccessor::iid), L"{E5B0915D-9DE0-4CC5-B925-63DD2B53BF6D}"},
    {"IBitmapUsageInfo", fuidData(Graphics::IBitmapUsageInfo::iid), L"{1A3A4656-B0DF-4C36-8C12-87FF8BC4F726}"},
    {"IBitmapFactory", fuidData(Graphics::IBitmapFactory::iid), L"{4E506309-6D03-4655-8662-7E67B3153844}"},
    {"IBitmapFactoryWin", fuidData(Graphics::IBitmapFactoryWin::iid), L"{0B14BCB8-2C43-4795-BAB2-741775FD3166}"},
    {"IBitmapFactoryWin2", fuidData(Graphics::IBitmapFactoryWin2::iid), L"{DE17DC53-1672-3447-B351-7FA7164410F4}"},
    {"IBitmapFactory2", fuidData(Graphics::IBitmapFactory2::iid), L"{77BD7CF0-C927-4E74-89A2-063B4D92C60B}"},
    {"IBitmapFactory3", fuidData(Graphics::IBitmapFactory3::iid), L"{69693D0D-ED87-4EB6-AA78-8BD5DA7F2B62}"},
    {"IBitmapFactory4", fuidData(Graphics::IBitmapFactory4::iid), L"{BD0DDC2A-B663-4935-BD6E-E8C2469ABA59}"},
    {"IBitmapCodec", fuidData(Graphics::IBitmapCodec::iid), L"{9B513816-77D2-4A45-861B-3D9BC0314180}"},
    {"IBitmapEncoder", fuidData(Graphics::IBitmapEncoder::iid), L"{AC8F313B-1EC6-4CFC-8725-1A5AE29FD0CB}"},
    {"IFontCollection", fuidData(Graphics::IFontCollection::iid), L"{0E4C83AD-5AAB-4614-9D81-606CBD6D3B9D}"},
    {"ID2DFontCollection", fuidData(Graphics::ID2DFontCollection::iid), L"{074BF6B1-CFD6-E945-00B3-6DEDD2DFB3A4}"},
    {"IFontDescription", fuidData(Graphics::IFontDescription::iid), L"{BF5DD6FB-19F8-4F46-A212-069488AD9760}"},
    {"IFontFace", fuidData(Graphics::IFontFace::iid), L"{2EFF6D33-D19B-453A-9E23-8924F46DBFC0}"},
    {"IFontFaceWin", fuidData(Graphics::IFontFaceWin::iid), L"{4B1A3298-9DB3-42A3-9137-27588D100194}"},
    {"ID2DFontFace", fuidData(Graphics::ID2DFontFace::iid), L"{70FA53A7-CA4E-B846-A973-B54EFA985DBA}"},
    {"IGlyphMetrics", fuidData(Graphics::IGlyphMetrics::iid), L"{F439CA6A-FDE1-C848-8CA8-4F7DBCEF6E07}"},
    {"IDrawDeviceTextureV2::ITexture", fuidData(Graphics::IDrawDeviceTextureV2::ITexture::iid), L"{E521B72B-8967-447C-A14B-5B97E90C7123}"},
    {"IDrawDeviceTextureV2::ITexture2", fuidData(Graphics::IDrawDeviceTextureV2::ITexture2::iid), L"{6202B4D2-7414-4D3D-9235-6575598A7993}"},
    {"ID2DDXGIImageSource", fuidData(Graphics::ID2DDXGIImageSource::iid), L"{BA37C1A2-80B9-46F7-882C-55BDDB4E03DE}"},
    {"ID2DDXGIBitmap", fuidData(Graphics::ID2DDXGIBitmap::iid), L"{15DF445D-73F9-4B24-BFF0-854CFC3DF661}"},
    {"ID3D11Image", fuidData(Graphics::ID3D11Image::iid), L"{94A4117E-7C33-4A6A-84E3-960CF48DF7AB}"},
    {"IColorspace", fuidData(Graphics::IColorspace::iid), L"{EF7205AD-0CFC-4CC9-9AC0-474F4945B49D}"},
    {"IColorManagement", fuidData(Graphics::IColorManagement::iid), L"{82B46440-C6D8-48E1-B51D-C73530587719}"},
    {"IBitmapFilterFactory", fuidData(Graphics::IBitmapFilterFactory::iid), L"{EC8E9B13-45FD-4C56-87B4-7076D82F0F05}"},
    {"IBitmapFilter", fuidData(Graphics::IBitmapFilter::iid), L"{131FFEDB-8912-478B-A988-A90878950DCD}"},
    {"IFilterParameterObject", fuidData(Graphics::IFilterParameterObject::iid), L"{5F990BDE-CF36-4AE0-8F50-7FFA5D7F1D48}"},
    {"IVector", fuidData(Graphics::IVector::iid), L"{BE0DA6A9-193B-4F9F-9278-C537CB72F74C}"},
    {"IDrawRecorderFactory", fuidData(Graphics::IDrawRecorderFactory::iid), L"{E3B44DED-7FC4-464F-94CB-1AAA1858366A}"},
    {"IDrawRecorder", fuidData(Graphics::IDrawRecorder::iid), L"{966AFF33-DF59-4C3B-8CA4-AC5EE21D23AC}"},
    {"IDrawPlayer", fuidData(Graphics::IDrawPlayer::iid), L"{1F1C8E26-4A4A-4F49-B537-894E0E1CB30A}"},
    {"IDrawData", fuidData(Graphics::IDrawData::iid), L"{08259724-4E50-444F-B1B0-3FF8B7DE1C08}"},
    {"IResourceFactory", fuidData(Graphics::IResourceFactory::iid), L"{EEC89683-80DB-4336-9177-273E138A763B}"},
    {"IObjectList", fuidData(Graphics::IObjectList::iid), L"{8E8562D8-67F5-4576-8175-61CFC2B134E3}"},};

// Pins the layout with bytes written out by hand, so it holds without the system parser. DAB4 is
// stored as B4 DA and 4F6D as 6D 4F, while B005 stays B0 05, because a GUID keeps its last eight
// bytes as a plain byte array.
TEST(InterfaceIdentifiers, fuidFromTextStoresWindowsGuidByteOrder) {
  // {48C1CA36-DAB4-4F6D-B005-DCB4AF2543B2}: the first group little-endian,
  // the next two little-endian 16-bit, the rest as written.
  const uint8 expected[16] = {0x36, 0xCA, 0xC1, 0x48, 0xB4, 0xDA, 0x6D, 0x4F,
                              0xB0, 0x05, 0xDC, 0xB4, 0xAF, 0x25, 0x43, 0xB2};
  // Compares raw memory instead of using the equality operator of FUID, so the result depends on
  // the stored bytes alone.
  EXPECT_EQ(0, std::memcmp(expected, fuidData(Graphics::IFactory::iid), 16));
}

// Parses each text with the system and compares the result as memory. This works because a GUID is
// 16 bytes without padding and Windows keeps its integer fields little-endian, which is the order
// the constants must have too.
TEST(InterfaceIdentifiers, everyIdentifierMatchesItsText) {
  for (const IdentifierCase& c : kIdentifiers) {
    GUID guid{};
    // A text that does not parse ends the whole test here, since there would be nothing meaningful
    // to compare. The rows after it then stay unchecked until the text is corrected.
    ASSERT_EQ(S_OK, IIDFromString(c.text, &guid)) << c.name;
    // A mismatch, unlike a parse failure, lets the loop go on, so one run reports every row whose
    // bytes differ.
    EXPECT_EQ(0, std::memcmp(&guid, c.bytes, 16)) << c.name;
  }
}

// Collects the identifiers in a set and requires each insertion to be new. Two interfaces with the
// same identifier could not be told apart by a query, which sees only the 16 bytes.
TEST(InterfaceIdentifiers, identifiersAreDistinctExceptTheSharedPair) {
  // D2DPathGeometry and D2DGradient share one identifier by design.
  std::set<std::string> seen;
  for (const IdentifierCase& c : kIdentifiers) {
    // Matches by the name in the table, so that row must keep this exact spelling; otherwise its
    // bytes would be inserted after those of D2DGradient and reported as a duplicate. D2DGradient
    // itself stays in, so a third use of the shared identifier is still caught.
    if (std::string(c.name) == "D2DPathGeometry") continue;
    // The explicit length matters because an identifier may contain a zero byte.
    // ID2DFontCollection has 00 as its ninth byte, and a string built without the length would
    // stop after eight. The second member of the result is false when the bytes were already
    // present, so the name printed is that of the later row.
    EXPECT_TRUE(seen.insert(std::string(reinterpret_cast<const char*>(c.bytes), 16)).second) << c.name;
  }
  // This interface has no row in the table, so its bytes are tested for being distinct but not
  // against a text.
  const uint8* callback = fuidData(Graphics::IWindowSwapChainPaintCallback::iid);
  EXPECT_TRUE(seen.insert(std::string(reinterpret_cast<const char*>(callback), 16)).second);
  // The base interface is inserted last and is thereby compared with the whole table and with the
  // callback above. An interface that reused its identifier would fail here.
  EXPECT_TRUE(seen.insert(std::string(reinterpret_cast<const char*>(fuidData(FUnknown::iid)), 16)).second);
}

// Three identifiers are plain 16-byte constants; they compare like the
// others.
static_assert(std::is_same_v<decltype(Graphics::IFactoryDirect2DExt::iid), const FUIDBytes>);
// decltype of a named member gives its declared type, const included, so the expected type must be
// const as well. The test below relies on this one being a plain constant when it builds a FUID
// from it.
static_assert(std::is_same_v<decltype(Graphics::IDirtyRectList::iid), const FUIDBytes>);
static_assert(std::is_same_v<decltype(Graphics::DirectComposition::IVisualAccessor::iid), const FUIDBytes>);
// The contrast to the three above: this identifier is a FUID object, and fuidData has to accept
// both kinds for the table to compile.
static_assert(std::is_same_v<decltype(Graphics::IFactory::iid), const FUID>);

// Checks that a plain constant can be turned into a FUID and then takes part in its equality
// operator.
TEST(InterfaceIdentifiers, plainConstantsCompareLikeFuids) {
  FUID asFuid(Graphics::IDirtyRectList::iid);
  EXPECT_TRUE(asFuid == fuidData(Graphics::IDirtyRectList::iid));
  // The unequal case shows that the operator does not simply accept everything. The two differ
  // from the first stored byte on, A9 against A4.
  EXPECT_FALSE(asFuid == fuidData(Graphics::IFactoryDirect2DExt::iid));
}

}  // namespace
}  // namespace Malvor
