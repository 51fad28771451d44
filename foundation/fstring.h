// The foundation's text types: 8-bit text in a code page (by default the
// system's ANSI page) or 16-bit UTF-16 text, converted between the widths on
// demand. ConstString views text it does not own; String owns its text and
// changes its width in place, even in its accessors, so a String is used by
// one thread at a time even for reading.
#pragma once

#include "foundation/ftypes.h"

namespace Malvor {

// How texts are compared: kCaseSensitive (0) or, for any other value,
// ignoring case.
using CompareMode = int32;
constexpr CompareMode kCaseSensitive = 0;
constexpr CompareMode kCaseInsensitive = 1;

class String;

// A view of 8-bit or 16-bit text. Comparisons and searches never read past
// the view's length, so a view of part of a longer text is safe.
class ConstString {
 public:
  // The longest text a string can hold: the length has 30 bits.
  static constexpr uint32 kMaxLength = (1u << 30) - 1;

  // A view of n characters of text, or up to its terminator when n < 0. A
  // text longer than kMaxLength gives an empty view.
  ConstString(const char8* text, int32 n = -1);
  ConstString(const char16* text, int32 n = -1);
  virtual ~ConstString() {}

  virtual int32 length() const { return int32(len); }
  // The 8-bit text; "" when the text is 16-bit or absent.
  virtual const char8* narrowText();
  // The 16-bit text; an empty text when the text is 8-bit or absent.
  virtual const char16* wideText();
  // The platform's (16-bit) text.
  virtual const char16* text() { return wideText(); }
  virtual const void* ptr() const { return buffer; }
  // The character at index; 0 when out of range, absent or of the other width.
  virtual char8 narrowCharAt(uint32 index);
  virtual char16 wideCharAt(uint32 index);

  bool isEmpty() const { return !buffer || len == 0; }
  bool isWideString() const { return isWide; }

  // Makes result a copy of up to n characters from index (all the rest when
  // n < 0 or too many), in this text's width. False when this text is empty,
  // index is out of range or the copy could not be made.
  bool copySubstring(String& result, uint32 index, int32 n) const;

  // strcmp-like order of this text and other, over at most n characters
  // (the whole texts when n < 0); 0 for n == 0. Texts of different widths
  // are compared as UTF-16, the 8-bit one widened from the ANSI page.
  int32 compare(const ConstString& other, int32 n, CompareMode mode) const;
  int32 compare(const ConstString& other, CompareMode mode) const { return compare(other, -1, mode); }
  // The same, starting at this text's character index.
  int32 compareFrom(uint32 index, const ConstString& other, int32 n, CompareMode mode) const;

  // The first position from start (and at most end, inclusive, when
  // 0 <= end < length) where other (cut to n characters when n >= 0)
  // occurs; -1 when none.
  int32 findFrom(int32 start, const ConstString& other, int32 n, CompareMode mode, int32 end = -1) const;
  int32 findFrom(int32 start, char8 c, CompareMode mode, int32 end = -1) const;
  int32 findFrom(int32 start, char16 c, CompareMode mode, int32 end = -1) const;

 protected:
  friend class String;
  ConstString() : buffer(nullptr), len(0), isWide(0) {}

  void* buffer;
  uint32 len : 30;
  uint32 isWide : 1;

 private:
  int32 compareSameWidth(uint32 index, const ConstString& other, int32 n, CompareMode mode) const;
};

// An owned text, always terminated, in a block from the process heap.
class String : public ConstString {
 public:
  // Empty, 16-bit.
  String();
  // other's width and up to n of its characters.
  String(const String& other, int32 n = -1);
  // An 8-bit copy: with isTerminated up to the terminator and at most n
  // characters when n >= 0; without it exactly n bytes (n < 0 gives an empty
  // text).
  String(const char8* text, int32 n = -1, bool isTerminated = true);
  // The same, then widened from codePage (pass it as uint32: a plain int
  // literal selects the previous constructor's n).
  String(const char8* text, uint32 codePage, int32 n = -1, bool isTerminated = true);
  // A 16-bit copy by the same rules.
  String(const char16* text, int32 n = -1, bool isTerminated = true);
  ~String() override;

  String& operator=(const String& other);
  // An 8-bit copy; null or "" empties the string (8-bit).
  String& operator=(const char8* text);

  // Converts to 8-bit (ANSI page) first when the text is 16-bit.
  const char8* narrowText() override;
  // Converts to 16-bit (from the ANSI page) first when the text is 8-bit.
  const char16* wideText() override;
  char8 narrowCharAt(uint32 index) override;
  char16 wideCharAt(uint32 index) override;

  // Becomes a copy of up to n characters of other (all when n < 0), in
  // other's width. False when the copy could not be made (the string is
  // then unchanged).
  bool assign(const ConstString& other, int32 n = -1);
  bool assign(const char16* text, int32 n = -1, bool isTerminated = true);
  // Appends up to n characters of text (all when n < 0); a non-empty 8-bit
  // string is widened from the ANSI page first. False when nothing could be
  // appended because of a failed conversion or allocation.
  bool append(const char16* text, int32 n = -1);

  // Sizes the block for newLength characters of the given width (setting the
  // width at once) and terminates it at newLength; with fill, characters from
  // the old length on become spaces. The length itself is left for the
  // caller to set (setLength). False when the block cannot be made or
  // newLength exceeds kMaxLength.
  bool resize(uint32 newLength, bool wide, bool fill = false);
  // Sets the length after resize; n must not exceed the size given to resize.
  void setLength(uint32 n) { len = n; }
  // The length up to the current text's terminator.
  void recountLength();
  // Takes a terminated text from HeapAlloc(GetProcessHeap(), ...), freeing
  // the old one.
  void adoptBuffer(void* newBuffer, bool wide);
  // Removes n characters from index (the rest when n < 0 or too many).
  void remove(uint32 index, int32 n);
  // Removes every character found in set (of either width; the other width
  // is converted through the ANSI page). False when that conversion fails.
  bool eraseChars(const char16* set);
  bool eraseChars(const char8* set);
  void toLower();

  // In-place conversions; codePage 0 is the system's ANSI page. False (and
  // the string unchanged) on invalid characters, a text starting with NUL or
  // failed allocation. Narrowing 8-bit text into another page re-encodes it
  // from the ANSI page.
  bool convertToWide(uint32 codePage = 0);
  bool convertToNarrow(uint32 codePage = 0);

 private:
  friend class ConstString;
  // Replaces the text with count characters copied from text (which may lie
  // in the own block). False, with nothing changed, when that fails.
  bool copyUnits(const void* text, uint32 count, bool wide);
  void freeBuffer();
};

}  // namespace Malvor
