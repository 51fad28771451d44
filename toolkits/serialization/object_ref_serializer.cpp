/*
 * Writes a reference field's list as its elements' texts joined by '|' and reads it back, leaving
 * each element to the inner serializer.
 */
#include "toolkits/serialization/default_serialization.h"

namespace Malvor {
namespace Wex {
namespace XML {

bool ObjectRefSerializer::toString(const void* value, Core::String& text, IValueSerializer<>* inner) {
  if (!value || !inner) return true;
  // The accessor's element access is not const; reading through it changes
  // nothing.
  Nev::IReferenceView& list = *const_cast<Nev::IReferenceView*>(static_cast<const Nev::IReferenceView*>(value));
  for (uint32 i = 0; i < list.getCount(); ++i) {
    if (i > 0) text.push_back('|');
    // A fresh string for each element, because a value serializer expects its output to be empty
    // on entry.
    Core::String element;
    inner->toString(list.at(i), element);
    text.append(element);
  }
  return true;
}

bool ObjectRefSerializer::fromString(Core::StringView text, void* value, IValueSerializer<>* inner) {
  if (!value || !inner) return true;
  // Blank text leaves the existing elements alone; the list is cleared only after this check.
  if (text.findFirstNotOf(" \t\r\n") == Core::StringView::npos) return true;
  Nev::IReferenceView& list = *static_cast<Nev::IReferenceView*>(value);
  std::vector<Core::StringView> pieces = Core::split(text, '|', false);
  list.clear();
  // One slot per piece must exist before the loop reads into it.
  if (!list.resize(uint32(pieces.size()))) return true;
  for (uint32 i = 0; i < pieces.size(); ++i) inner->fromString(pieces[i], list.at(i));
  return true;
}

}  // namespace XML
}  // namespace Wex
}  // namespace Malvor
