// A String offered to other components through IString and IStringResult.
#pragma once

#include "foundation/fobject.h"
#include "foundation/fstring.h"
#include "foundation/istring.h"

namespace Malvor {

// Both interfaces work on the one String member, so text set through either is what the other
// reads. Narrow and wide access share it too, with String supplying the form asked for.
class StringObject : public FObject, public IStringResult, public IString {
 public:
  MALVOR_FOBJECT_CLASS("StringObject")

  // Answers IStringResult, then IString, then FObject's identifiers.
  ResultCode queryInterface(const uint8 iid[16], void** obj) override;
  MALVOR_FOBJECT_REFCOUNT

  void setText(const char8* text) override { string = text; }
  void setNarrowText(const char8* text) override { string = text; }
  void setWideText(const char16* text) override { string.assign(text); }
  const char8* getNarrowText() override { return string.narrowText(); }
  const char16* getWideText() override { return string.wideText(); }
  void adoptBuffer(void* buffer, bool wide) override { string.adoptBuffer(buffer, wide); }
  bool isWide() override { return string.isWideString(); }

  // Gives direct access to the shared String: changes show through the interfaces at once, and the
  // reference must not outlive this object.
  String& text() { return string; }

 private:
  String string;
};

}  // namespace Malvor
