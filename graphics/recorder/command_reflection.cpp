// Declarations of the 25 commands: each under its class name, fields in
// the order of their stored attributes.
#include "graphics/recorder/declaration.h"

namespace Malvor {
namespace Graphics {
namespace Recorder {

// The block becomes the body of the reflector's reflect(), and the macro also defines the class's
// registerType. recorderBase registers Command's reflector before looking up its type, so no
// declaration here relies on Command having been reflected earlier.
MALVOR_RECORDER_DECLARE(DrawLine) {
  Declaration<DrawLine>(getType(), "DrawLine")
      .recorderBase<Command>()
      .field("start", &DrawLine::start)
      .field("end", &DrawLine::end);
}

// The flags are called "mode" here and in DrawEllipse, but "drawMode" in the path, gradient and
// fast-rects commands. These strings are the stored names, so making them uniform would change the
// format.
MALVOR_RECORDER_DECLARE(DrawRect) {
  Declaration<DrawRect>(getType(), "DrawRect")
      .recorderBase<Command>()
      .field("rect", &DrawRect::rect)
      .field("mode", &DrawRect::mode);
}

MALVOR_RECORDER_DECLARE(DrawEllipse) {
  Declaration<DrawEllipse>(getType(), "DrawEllipse")
      .recorderBase<Command>()
      .field("rect", &DrawEllipse::rect)
      .field("mode", &DrawEllipse::mode);
}

// The matrix is declared whether or not it is used. useMatrix has to go with it, since an identity
// matrix alone does not tell a call without a transform from one that passed the identity.
MALVOR_RECORDER_DECLARE(DrawPath) {
  Declaration<DrawPath>(getType(), "DrawPath")
      .recorderBase<Command>()
      .field("matrix", &DrawPath::matrix)
      .field("path", &DrawPath::path)
      .field("drawMode", &DrawPath::drawMode)
      .field("useMatrix", &DrawPath::useMatrix);
}

// The text is held in the command itself, while the font is only an index, so this command can be
// understood only together with its document's font list.
MALVOR_RECORDER_DECLARE(DrawString) {
  Declaration<DrawString>(getType(), "DrawString")
      .recorderBase<Command>()
      .field("string", &DrawString::string)
      .field("rect", &DrawString::rect)
      .field("fontID", &DrawString::fontID)
      .field("color", &DrawString::color)
      .field("alignment", &DrawString::alignment);
}

MALVOR_RECORDER_DECLARE(DrawBitmap) {
  Declaration<DrawBitmap>(getType(), "DrawBitmap")
      .recorderBase<Command>()
      .field("sourceRect", &DrawBitmap::sourceRect)
      .field("bitmapID", &DrawBitmap::bitmapID)
      .field("destPoint", &DrawBitmap::destPoint)
      .field("alpha", &DrawBitmap::alpha);
}

// The string must keep this spelling to match stored recordings. The type constant in the
// constructor, kDrawBitmapStretched, is spelled differently, so a search for one does not find the
// other.
MALVOR_RECORDER_DECLARE(DrawBitmapStreched) {
  Declaration<DrawBitmapStreched>(getType(), "DrawBitmapStreched")
      .recorderBase<Command>()
      .field("destRect", &DrawBitmapStreched::destRect)
      .field("bitmapID", &DrawBitmapStreched::bitmapID)
      .field("alpha", &DrawBitmapStreched::alpha);
}

MALVOR_RECORDER_DECLARE(ClearRect) {
  Declaration<ClearRect>(getType(), "ClearRect")
      .recorderBase<Command>()
      .field("rect", &ClearRect::rect);
}

MALVOR_RECORDER_DECLARE(SetDrawAntialiased) {
  Declaration<SetDrawAntialiased>(getType(), "SetDrawAntialiased")
      .recorderBase<Command>()
      .field("state", &SetDrawAntialiased::state);
}

// Has the same single field as SetBrushColor; only the class name tells a pen color from a brush
// color.
MALVOR_RECORDER_DECLARE(SetPenColor) {
  Declaration<SetPenColor>(getType(), "SetPenColor")
      .recorderBase<Command>()
      .field("color", &SetPenColor::color);
}

MALVOR_RECORDER_DECLARE(SetPenWidth) {
  Declaration<SetPenWidth>(getType(), "SetPenWidth")
      .recorderBase<Command>()
      .field("width", &SetPenWidth::width);
}

// Unlike the pen's color and width, which are stored by value, the style is a position in the
// line-style list. Reordering that list would change what this command means.
MALVOR_RECORDER_DECLARE(SetLineStyle) {
  Declaration<SetLineStyle>(getType(), "SetLineStyle")
      .recorderBase<Command>()
      .field("styleID", &SetLineStyle::styleID);
}

MALVOR_RECORDER_DECLARE(SetBrushColor) {
  Declaration<SetBrushColor>(getType(), "SetBrushColor")
      .recorderBase<Command>()
      .field("color", &SetBrushColor::color);
}

// Has no useMatrix, unlike the commands with an optional transform: here the matrix is the whole
// content of the call.
MALVOR_RECORDER_DECLARE(ConcatTransformMatrix) {
  Declaration<ConcatTransformMatrix>(getType(), "ConcatTransformMatrix")
      .recorderBase<Command>()
      .field("matrix", &ConcatTransformMatrix::matrix);
}

MALVOR_RECORDER_DECLARE(SetClip) {
  Declaration<SetClip>(getType(), "SetClip")
      .recorderBase<Command>()
      .field("rect", &SetClip::rect);
}

// No fields of its own: the class name is the entire record. The base is still declared so that
// reflection knows the type as a Command.
MALVOR_RECORDER_DECLARE(SaveGlobalState) {
  Declaration<SaveGlobalState>(getType(), "SaveGlobalState")
      .recorderBase<Command>();
}

// Nothing here names the save it belongs to; only its position in the command list can tell, so
// the order of commands must be kept.
MALVOR_RECORDER_DECLARE(RestoreGlobalState) {
  Declaration<RestoreGlobalState>(getType(), "RestoreGlobalState")
      .recorderBase<Command>();
}

MALVOR_RECORDER_DECLARE(DrawFastLines) {
  Declaration<DrawFastLines>(getType(), "DrawFastLines")
      .recorderBase<Command>()
      .field("linesID", &DrawFastLines::linesID);
}

// drawMode belongs to the command and not to the index, so two commands can name one batch with
// different flags.
MALVOR_RECORDER_DECLARE(DrawFastRects) {
  Declaration<DrawFastRects>(getType(), "DrawFastRects")
      .recorderBase<Command>()
      .field("rectsID", &DrawFastRects::rectsID)
      .field("drawMode", &DrawFastRects::drawMode);
}

// Declares the same three fields in the same order as DrawBitmapStreched, so the class name alone
// separates filling from stretching.
MALVOR_RECORDER_DECLARE(FillRectWithBitmap) {
  Declaration<FillRectWithBitmap>(getType(), "FillRectWithBitmap")
      .recorderBase<Command>()
      .field("destRect", &FillRectWithBitmap::destRect)
      .field("bitmapID", &FillRectWithBitmap::bitmapID)
      .field("alpha", &FillRectWithBitmap::alpha);
}

// The two indices point into different lists, bitmapID into the bitmaps and pathID into the paths.
// pathEvenOdd is kept with the command, so one path can be named with either setting.
MALVOR_RECORDER_DECLARE(SetClippingMask) {
  Declaration<SetClippingMask>(getType(), "SetClippingMask")
      .recorderBase<Command>()
      .field("target", &SetClippingMask::target)
      .field("bitmapID", &SetClippingMask::bitmapID)
      .field("pathID", &SetClippingMask::pathID)
      .field("pathEvenOdd", &SetClippingMask::pathEvenOdd);
}

// The path index is stored as "pathID" here but as "path" in DrawPath, though both are positions
// in the same list.
MALVOR_RECORDER_DECLARE(DrawLinearGradient) {
  Declaration<DrawLinearGradient>(getType(), "DrawLinearGradient")
      .recorderBase<Command>()
      .field("matrix", &DrawLinearGradient::matrix)
      .field("startPoint", &DrawLinearGradient::startPoint)
      .field("endPoint", &DrawLinearGradient::endPoint)
      .field("pathID", &DrawLinearGradient::pathID)
      .field("gradientID", &DrawLinearGradient::gradientID)
      .field("opacity", &DrawLinearGradient::opacity)
      .field("drawMode", &DrawLinearGradient::drawMode)
      .field("useMatrix", &DrawLinearGradient::useMatrix);
}

// The order of this chain is the stored order, not that of the call's arguments: radius comes
// after both points and both indices.
MALVOR_RECORDER_DECLARE(DrawRadialGradient) {
  Declaration<DrawRadialGradient>(getType(), "DrawRadialGradient")
      .recorderBase<Command>()
      .field("matrix", &DrawRadialGradient::matrix)
      .field("centerPoint", &DrawRadialGradient::centerPoint)
      .field("innerPoint", &DrawRadialGradient::innerPoint)
      .field("pathID", &DrawRadialGradient::pathID)
      .field("gradientID", &DrawRadialGradient::gradientID)
      .field("radius", &DrawRadialGradient::radius)
      .field("opacity", &DrawRadialGradient::opacity)
      .field("drawMode", &DrawRadialGradient::drawMode)
      .field("useMatrix", &DrawRadialGradient::useMatrix);
}

// scaleFactor comes before alpha although the class declares them the other way round. That works
// because each field is found by its member's offset, so neither order needs to follow the other.
MALVOR_RECORDER_DECLARE(DrawBitmapExt2) {
  Declaration<DrawBitmapExt2>(getType(), "DrawBitmapExt2")
      .recorderBase<Command>()
      .field("sourceRect", &DrawBitmapExt2::sourceRect)
      .field("bitmapID", &DrawBitmapExt2::bitmapID)
      .field("destPoint", &DrawBitmapExt2::destPoint)
      .field("scaleFactor", &DrawBitmapExt2::scaleFactor)
      .field("alpha", &DrawBitmapExt2::alpha);
}

// One field covers data of varying length: the list carries its own number of floats, so no
// separate count is declared.
MALVOR_RECORDER_DECLARE(FillMesh) {
  Declaration<FillMesh>(getType(), "FillMesh")
      .recorderBase<Command>()
      .field("coordinates", &FillMesh::coordinates);
}

}  // namespace Recorder
}  // namespace Graphics
}  // namespace Malvor
