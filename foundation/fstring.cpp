/*
 * Stores text as 8-bit or 16-bit units behind one untyped pointer, with a width flag that decides
 * how the bytes are read. Views only read their text, while owned strings replace their block
 * through a copy routine that allocates before it frees, so a failed copy keeps the old text.
 * Comparing or searching texts of different widths widens a temporary copy and calls the same
 * function again with equal widths. Conversions, including those inside an owned string's
 * accessors, swap the block in place, so pointers obtained earlier stop being valid.
 */
#include "foundation/fstring.h"

#include <cstring>
#include <cwchar>

namespace Malvor {

namespace {

// Every block comes from the process heap, the one freeBlock releases to, so a pointer from new or
// malloc must not end up in a String's buffer. With no flags HeapAlloc leaves the bytes unset, so
// callers write the terminator themselves.
void* allocBlock(size_t bytes) { return HeapAlloc(GetProcessHeap(), 0, bytes); }
// HeapReAlloc needs an existing block, hence the separate route for null. When it fails the old
// block is still valid, so callers store the result only after checking it.
void* reallocBlock(void* block, size_t bytes) {
  return block ? HeapReAlloc(GetProcessHeap(), 0, block, bytes) : allocBlock(bytes);
}
void freeBlock(void* block) {
  if (block) HeapFree(GetProcessHeap(), 0, block);
}

// Stops at a NUL or at limit, whichever comes first, and does not read text[limit]. Called with
// kScanLimit, a result above kMaxLength therefore means the text is too long to hold.
template <class C>
size_t boundedLength(const C* text, size_t limit) {
  size_t i = 0;
  while (i < limit && text[i]) ++i;
  return i;
}

// A limit for scanning terminated input: one past the longest string.
constexpr size_t kScanLimit = size_t(ConstString::kMaxLength) + 1;

// CharLowerA changes a terminated string in place, so the character goes through a two-element
// array. ASCII capitals skip the call: 'A' is 65 and becomes 97.
char8 lowerNarrow(char8 c) {
  if (c >= 'A' && c <= 'Z') return char8(c + 32);
  char8 one[2] = {c, 0};
  CharLowerA(one);
  return one[0];
}

char16 lowerWide(char16 c) {
  char16 one[2] = {c, 0};
  CharLowerW(one);
  return one[0];
}

// strncmp-like comparison of two texts free of NULs inside their lengths,
// each ending at its length, over at most limit characters.
int32 compareUnits(const char8* a, size_t aLen, const char8* b, size_t bLen, size_t limit, bool ignoreCase) {
  size_t k = aLen < bLen ? aLen : bLen;
  if (k > limit) k = limit;
  if (k > 0) {
    int r = ignoreCase ? _strnicmp(a, b, k) : std::strncmp(a, b, k);
    if (r != 0) return r;
  }
  // The common part is equal here. The texts count as equal if the limit was reached or their
  // lengths match, otherwise the shorter one comes first: "ab" against "abc" gives 0 with limit 2,
  // but -1 with limit 3.
  if (k == limit || aLen == bLen) return 0;
  return aLen < bLen ? -1 : 1;
}

int32 compareUnits(const char16* a, size_t aLen, const char16* b, size_t bLen, size_t limit, bool ignoreCase) {
  size_t k = aLen < bLen ? aLen : bLen;
  if (k > limit) k = limit;
  if (ignoreCase) {
    if (k > 0) {
      int r = _wcsnicmp(a, b, k);
      if (r != 0) return r;
    }
  } else {
    // Orders by code unit value. Both units fit in 16 bits, so their difference cannot overflow an
    // int32.
    for (size_t i = 0; i < k; ++i)
      if (a[i] != b[i]) return int32(a[i]) - int32(b[i]);
  }
  if (k == limit || aLen == bLen) return 0;
  return aLen < bLen ? -1 : 1;
}

const char16 kEmptyWide[1] = {0};

}  // namespace

// ---------------------------------------------------------------------------
// ConstString

ConstString::ConstString(const char8* text, int32 n) : buffer(nullptr), len(0), isWide(0) {
  if (!text) return;
  // A given n is taken as it stands, without looking for a terminator, so the caller must supply
  // at least n readable characters. Above kMaxLength the buffer stays null, because the 30-bit len
  // could not hold the number.
  size_t length = n >= 0 ? size_t(n) : boundedLength(text, kScanLimit);
  if (length > kMaxLength) return;
  buffer = const_cast<char8*>(text);
  len = uint32(length);
}

ConstString::ConstString(const char16* text, int32 n) : buffer(nullptr), len(0), isWide(1) {
  if (!text) return;
  size_t length = n >= 0 ? size_t(n) : boundedLength(text, kScanLimit);
  if (length > kMaxLength) return;
  buffer = const_cast<char16*>(text);
  len = uint32(length);
}

const char8* ConstString::narrowText() {
  if (isWide || !buffer) return "";
  return static_cast<const char8*>(buffer);
}

const char16* ConstString::wideText() {
  if (!isWide || !buffer) return kEmptyWide;
  return static_cast<const char16*>(buffer);
}

char8 ConstString::narrowCharAt(uint32 index) {
  if (index >= len || !buffer || isWide) return 0;
  return static_cast<const char8*>(buffer)[index];
}

char16 ConstString::wideCharAt(uint32 index) {
  if (index >= len || !buffer || !isWide) return 0;
  return static_cast<const char16*>(buffer)[index];
}

bool ConstString::copySubstring(String& result, uint32 index, int32 n) const {
  if (isEmpty() || index >= len) return false;
  // The sum is made in 64 bits so that a large n cannot wrap. With len 5, index 3 and n 4 the sum
  // 7 exceeds 5, so count becomes 2. The copy also ends at a NUL inside that range.
  uint32 count = (n < 0 || uint64(index) + uint64(n) > len) ? len - index : uint32(n);
  if (isWide) {
    const char16* from = static_cast<const char16*>(buffer) + index;
    return result.copyUnits(from, uint32(boundedLength(from, count)), true);
  }
  const char8* from = static_cast<const char8*>(buffer) + index;
  return result.copyUnits(from, uint32(boundedLength(from, count)), false);
}

int32 ConstString::compare(const ConstString& other, int32 n, CompareMode mode) const {
  if (n == 0) return 0;
  if (other.isEmpty()) return isEmpty() ? 0 : 1;
  if (isEmpty()) return -1;
  if (isWide == other.isWide) return compareSameWidth(0, other, n, mode);
  return compareFrom(0, other, n, mode);
}

int32 ConstString::compareFrom(uint32 index, const ConstString& other, int32 n, CompareMode mode) const {
  if (n == 0) return 0;
  if (other.isEmpty()) return isEmpty() ? 0 : 1;
  if (isEmpty()) return -1;
  // The 8-bit side is widened in a temporary, so neither text changes. If that fails, the two
  // branches return -1 and 1, which both place the 8-bit text after the 16-bit one and never
  // report the texts as equal.
  if (isWide && !other.isWide) {
    String widened;
    if (!widened.assign(other) || !widened.convertToWide(0)) return -1;
    return compareFrom(index, widened, n, mode);
  }
  if (!isWide && other.isWide) {
    String widened;
    if (!widened.assign(*this) || !widened.convertToWide(0)) return 1;
    return widened.compareFrom(index, other, n, mode);
  }
  return compareSameWidth(index, other, n, mode);
}

int32 ConstString::compareSameWidth(uint32 index, const ConstString& other, int32 n, CompareMode mode) const {
  // Both texts are non-empty by now, since the callers handle the empty cases first. A start at or
  // past the end leaves nothing to compare and so sorts before other.
  if (index != 0 && index >= len) return -1;
  const size_t limit = n >= 0 ? size_t(n) : SIZE_MAX;
  const bool ignoreCase = mode != kCaseSensitive;
  if (isWide) {
    const char16* a = static_cast<const char16*>(buffer) + index;
    const char16* b = static_cast<const char16*>(other.buffer);
    return compareUnits(a, boundedLength(a, len - index), b, boundedLength(b, other.len), limit, ignoreCase);
  }
  const char8* a = static_cast<const char8*>(buffer) + index;
  const char8* b = static_cast<const char8*>(other.buffer);
  return compareUnits(a, boundedLength(a, len - index), b, boundedLength(b, other.len), limit, ignoreCase);
}

namespace {
// Turns the inclusive end into an exclusive bound: end 3 in a text of 10 gives 4. A negative end,
// or one at or past the length, gives the whole length.
uint32 searchLimit(int32 end, uint32 length) { return (end >= 0 && uint32(end) < length) ? uint32(end) + 1 : length; }
}  // namespace

int32 ConstString::findFrom(int32 start, const ConstString& other, int32 n, CompareMode mode, int32 end) const {
  if (isWide != other.isWide) {
    String widened;
    if (isWide) {
      if (!widened.assign(other) || !widened.convertToWide(0)) return -1;
      return findFrom(start, widened, n, mode, end);
    }
    if (!widened.assign(*this) || !widened.convertToWide(0)) return -1;
    return widened.findFrom(start, other, n, mode, end);
  }
  const uint32 limit = searchLimit(end, len);
  // Only the first match characters of other have to agree, because match is also the limit given
  // to compareUnits. An empty pattern, or n of 0, is reported as not found.
  uint32 match = other.len;
  if (n >= 0 && uint32(n) < match) match = uint32(n);
  if (match < 1 || isEmpty()) return -1;
  const bool ignoreCase = mode != kCaseSensitive;
  // The limit restricts where a match may begin, not where it ends. Searching "abcabc" for "ca"
  // with end 2 returns 2, although the match also covers position 3. The second condition keeps
  // the whole match inside this text.
  for (uint32 pos = start > 0 ? uint32(start) : 0; pos < limit && pos + match <= len; ++pos) {
    int32 r;
    if (isWide) {
      const char16* a = static_cast<const char16*>(buffer) + pos;
      const char16* b = static_cast<const char16*>(other.buffer);
      r = compareUnits(a, boundedLength(a, len - pos), b, boundedLength(b, other.len), match, ignoreCase);
    } else {
      const char8* a = static_cast<const char8*>(buffer) + pos;
      const char8* b = static_cast<const char8*>(other.buffer);
      r = compareUnits(a, boundedLength(a, len - pos), b, boundedLength(b, other.len), match, ignoreCase);
    }
    if (r == 0) return int32(pos);
  }
  return -1;
}

int32 ConstString::findFrom(int32 start, char8 c, CompareMode mode, int32 end) const {
  if (isWide) {
    char16 w = 0;
    if (c == 0 || MultiByteToWideChar(CP_ACP, 0, &c, 1, &w, 1) != 1) return -1;
    return findFrom(start, w, mode, end);
  }
  if (isEmpty()) return -1;
  const bool ignoreCase = mode != kCaseSensitive;
  const char8 wanted = ignoreCase ? lowerNarrow(c) : c;
  const char8* text = static_cast<const char8*>(buffer);
  for (uint32 pos = start > 0 ? uint32(start) : 0, limit = searchLimit(end, len); pos < limit; ++pos)
    if ((ignoreCase ? lowerNarrow(text[pos]) : text[pos]) == wanted) return int32(pos);
  return -1;
}

int32 ConstString::findFrom(int32 start, char16 c, CompareMode mode, int32 end) const {
  if (!isWide) {
    // A character the ANSI page lacks must not be found as its stand-in '?'.
    char8 narrow[4];
    BOOL substituted = FALSE;
    // The result must be exactly one byte because the search that follows compares single bytes; a
    // character that takes two bytes in the page is reported as not found.
    if (WideCharToMultiByte(CP_ACP, 0, &c, 1, narrow, sizeof(narrow), nullptr, &substituted) != 1 || substituted)
      return -1;
    return findFrom(start, narrow[0], mode, end);
  }
  if (isEmpty()) return -1;
  const bool ignoreCase = mode != kCaseSensitive;
  const char16 wanted = ignoreCase ? lowerWide(c) : c;
  const char16* text = static_cast<const char16*>(buffer);
  for (uint32 pos = start > 0 ? uint32(start) : 0, limit = searchLimit(end, len); pos < limit; ++pos)
    if ((ignoreCase ? lowerWide(text[pos]) : text[pos]) == wanted) return int32(pos);
  return -1;
}

// ---------------------------------------------------------------------------
// String

String::String() { isWide = 1; }

// The base is default-constructed instead of copied, since a copied buffer pointer would be freed
// by both strings. The width is taken over first so that a copy of an empty string keeps it.
String::String(const String& other, int32 n) : ConstString() {
  isWide = other.isWide;
  if (!other.isEmpty()) assign(other, n);
}

// A constructor cannot report failure: a text that is null, too long or impossible to allocate
// leaves an empty 8-bit string.
String::String(const char8* text, int32 n, bool isTerminated) {
  if (!text) return;
  if (isTerminated) {
    size_t length = boundedLength(text, n >= 0 ? size_t(n) : kScanLimit);
    if (length <= kMaxLength) copyUnits(text, uint32(length), false);
  } else if (n >= 0 && uint32(n) <= kMaxLength) {
    copyUnits(text, uint32(n), false);
  }
}

String::String(const char8* text, uint32 codePage, int32 n, bool isTerminated) : String(text, n, isTerminated) {
  // The result of the conversion is dropped here. Bytes that are invalid in codePage leave the
  // string 8-bit, which isWideString reveals.
  if (text) convertToWide(codePage);
}

String::String(const char16* text, int32 n, bool isTerminated) {
  isWide = 1;
  assign(text, n, isTerminated);
}

String::~String() { freeBlock(buffer); }

void String::freeBuffer() {
  freeBlock(buffer);
  buffer = nullptr;
  len = 0;
}

bool String::copyUnits(const void* text, uint32 count, bool wide) {
  if (count > kMaxLength) return false;
  const size_t unit = wide ? 2 : 1;
  // One extra unit holds the terminator: 3 wide characters take (3 + 1) * 2 = 8 bytes.
  void* block = allocBlock((size_t(count) + 1) * unit);
  if (!block) return false;
  if (count) std::memcpy(block, text, size_t(count) * unit);
  if (wide)
    static_cast<char16*>(block)[count] = 0;
  else
    static_cast<char8*>(block)[count] = 0;
  // The old block goes only after the copy is complete, because text may point into it.
  freeBlock(buffer);
  buffer = block;
  len = count;
  isWide = wide;
  return true;
}

String& String::operator=(const String& other) {
  if (this != &other) assign(other);
  return *this;
}

String& String::operator=(const char8* text) {
  // Covers assigning the string's own narrowText() back to it, where there is nothing to copy.
  if (text && text == buffer) return *this;
  if (!text || !*text) {
    freeBuffer();
    isWide = 0;
    return *this;
  }
  size_t length = boundedLength(text, kScanLimit);
  if (length > kMaxLength) return *this;
  // The block is reused when the old text and the new one, terminators included, take the same
  // number of bytes: 2 wide characters need 6, as do 5 narrow ones. memmove is used because text
  // may lie inside this block.
  if (buffer && (size_t(len) + 1) * (isWide ? 2 : 1) == length + 1) {
    std::memmove(buffer, text, length + 1);
    len = uint32(length);
    isWide = 0;
    return *this;
  }
  copyUnits(text, uint32(length), false);
  return *this;
}

bool String::assign(const ConstString& other, int32 n) {
  if (other.buffer && other.buffer == buffer) return true;
  // A source without a buffer still passes on its width, so the result is an empty string of the
  // same kind.
  if (!other.buffer) {
    freeBuffer();
    isWide = other.isWide;
    return true;
  }
  uint32 limit = (n < 0 || uint32(n) > other.len) ? other.len : uint32(n);
  if (other.isWide) {
    const char16* text = static_cast<const char16*>(other.buffer);
    return copyUnits(text, uint32(boundedLength(text, limit)), true);
  }
  const char8* text = static_cast<const char8*>(other.buffer);
  return copyUnits(text, uint32(boundedLength(text, limit)), false);
}

bool String::assign(const char16* text, int32 n, bool isTerminated) {
  if (text && text == buffer) return true;
  if (!text) {
    freeBuffer();
    isWide = 1;
    return true;
  }
  if (isTerminated) {
    // Here n is only an upper bound and a NUL ends the text earlier. Without isTerminated exactly
    // n units are copied, NULs included, and a negative n fails.
    size_t length = boundedLength(text, n >= 0 ? size_t(n) : kScanLimit);
    return length <= kMaxLength && copyUnits(text, uint32(length), true);
  }
  return n >= 0 && uint32(n) <= kMaxLength && copyUnits(text, uint32(n), true);
}

bool String::append(const char16* text, int32 n) {
  if (!text || text == buffer) return true;
  size_t count = boundedLength(text, n >= 0 ? size_t(n) : kScanLimit);
  // An empty string takes the text as a fresh 16-bit copy, so an empty 8-bit string becomes wide
  // without any conversion.
  if (isEmpty()) return count <= kMaxLength && copyUnits(text, uint32(count), true);
  if (count == 0) return true;
  // Text inside the own block would move with it: take a copy first.
  const uintptr_t at = reinterpret_cast<uintptr_t>(text), own = reinterpret_cast<uintptr_t>(buffer);
  if (at >= own && at <= own + (size_t(len) + 1) * (isWide ? 2 : 1)) {
    String copy(text, int32(count), false);
    // The nested call happens once, since the copy has a block of its own and the range test then
    // fails. As count is above zero here, an empty copy can only mean that its allocation failed.
    return !copy.isEmpty() && append(static_cast<const char16*>(copy.buffer), int32(count));
  }
  // Widening comes before the length check because it can change len: in a double-byte page two
  // bytes may become one unit.
  if (!isWide && !convertToWide(0)) return false;
  // Subtracting from kMaxLength avoids a sum that could overflow.
  if (count > kMaxLength - len) return false;
  const uint32 newLength = len + uint32(count);
  void* block = reallocBlock(buffer, (size_t(newLength) + 1) * 2);
  if (!block) return false;
  char16* chars = static_cast<char16*>(block);
  // With len 3 and count 2 the block grows to 12 bytes, the new units land at positions 3 and 4,
  // and the terminator at 5.
  std::memcpy(chars + len, text, count * 2);
  chars[newLength] = 0;
  buffer = block;
  len = newLength;
  return true;
}

bool String::resize(uint32 newLength, bool wide, bool fill) {
  if (newLength > kMaxLength) return false;
  if (newLength == 0) {
    freeBuffer();
    isWide = wide;
    return true;
  }
  const uint32 oldLength = len;
  const size_t newBytes = (size_t(newLength) + 1) * (wide ? 2 : 1);
  // Sizes are compared in bytes, not characters: 5 wide characters and 11 narrow ones both need 12
  // bytes, so the block is kept. The bytes are not converted when the width changes; that is the
  // job of convertToWide and convertToNarrow.
  const size_t oldBytes = (size_t(oldLength) + 1) * (isWide ? 2 : 1);
  isWide = wide;
  if (!buffer) {
    void* block = allocBlock(newBytes);
    if (!block) return false;
    buffer = block;
    // Fresh heap memory holds arbitrary bytes, so the first unit is cleared to make the block read
    // as an empty text until the caller writes to it.
    if (wide)
      static_cast<char16*>(buffer)[0] = 0;
    else
      static_cast<char8*>(buffer)[0] = 0;
  } else if (oldBytes != newBytes) {
    void* block = reallocBlock(buffer, newBytes);
    if (!block) return false;
    buffer = block;
  }
  if (wide)
    static_cast<char16*>(buffer)[newLength] = 0;
  else
    static_cast<char8*>(buffer)[newLength] = 0;
  if (fill) {
    // Starts at the length saved on entry, so the existing characters stay; for a fresh block that
    // length is 0 and the spaces replace the NUL set above.
    for (uint32 i = oldLength; i < newLength; ++i) {
      if (wide)
        static_cast<char16*>(buffer)[i] = L' ';
      else
        static_cast<char8*>(buffer)[i] = ' ';
    }
  }
  return true;
}

// Needs a terminated block and a correct isWide, because the scan does not know the block's size.
// Callers that replace the block set both buffer and isWide before coming here.
void String::recountLength() {
  if (!buffer) {
    len = 0;
    return;
  }
  // A text longer than a string can hold is cut at the longest length.
  if (isWide) {
    char16* text = static_cast<char16*>(buffer);
    size_t n = boundedLength(text, kMaxLength);
    text[n] = 0;
    len = uint32(n);
  } else {
    char8* text = static_cast<char8*>(buffer);
    size_t n = boundedLength(text, kMaxLength);
    text[n] = 0;
    len = uint32(n);
  }
}

void String::adoptBuffer(void* newBuffer, bool wide) {
  // Passing the current buffer is allowed: the block is kept, and only the width and length are
  // brought up to date.
  if (newBuffer != buffer) freeBlock(buffer);
  buffer = newBuffer;
  isWide = wide;
  recountLength();
}

void String::remove(uint32 index, int32 n) {
  if (!buffer || len == 0 || index >= len || n == 0) return;
  uint32 newLength;
  const size_t unit = isWide ? 2 : 1;
  char8* bytes = static_cast<char8*>(buffer);
  if (n < 0 || uint64(index) + uint64(n) > len) {
    newLength = index;
  } else {
    newLength = len - uint32(n);
    // Offsets are scaled by unit so that one move serves both widths. Removing 2 characters at
    // index 1 from "abcdef" moves the 3 characters "def" to index 1, and resize then terminates
    // "adef" at 4.
    std::memmove(bytes + size_t(index) * unit, bytes + (size_t(index) + n) * unit, (size_t(len) - index - n) * unit);
  }
  resize(newLength, isWide);
  recountLength();
}

namespace {
template <class C>
uint32 eraseIn(C* text, uint32 length, const C* set, size_t setLength) {
  // Compacts in place: kept never exceeds i, so a write cannot overtake the reads. "a-b-c" with
  // the set "-" becomes "abc" and returns 3; the caller has to terminate the text there.
  uint32 kept = 0;
  for (uint32 i = 0; i < length; ++i) {
    bool inSet = false;
    for (size_t k = 0; k < setLength && !inSet; ++k) inSet = text[i] == set[k];
    if (!inSet) text[kept++] = text[i];
  }
  return kept;
}
}  // namespace

bool String::eraseChars(const char16* set) {
  if (isEmpty() || !set) return true;
  if (!isWide) {
    String narrowSet(set);
    if (!narrowSet.convertToNarrow(0)) return false;
    return eraseChars(narrowSet.narrowText());
  }
  uint32 kept = eraseIn(static_cast<char16*>(buffer), len, set, boundedLength(set, kScanLimit));
  if (kept != len) {
    // The terminator is written before the block shrinks, so recountLength finds the new end even
    // if resize cannot reallocate.
    static_cast<char16*>(buffer)[kept] = 0;
    resize(kept, true);
    recountLength();
  }
  return true;
}

bool String::eraseChars(const char8* set) {
  if (isEmpty() || !set) return true;
  if (isWide) {
    String wideSet(set);
    if (!wideSet.convertToWide(0)) return false;
    return eraseChars(wideSet.wideText());
  }
  uint32 kept = eraseIn(static_cast<char8*>(buffer), len, set, boundedLength(set, kScanLimit));
  if (kept != len) {
    static_cast<char8*>(buffer)[kept] = 0;
    resize(kept, false);
    recountLength();
  }
  return true;
}

// Each unit is replaced by exactly one other, so neither the length nor the block has to change.
void String::toLower() {
  if (isEmpty()) return;
  if (isWide) {
    char16* text = static_cast<char16*>(buffer);
    for (uint32 i = 0; i < len; ++i) text[i] = lowerWide(text[i]);
  } else {
    char8* text = static_cast<char8*>(buffer);
    for (uint32 i = 0; i < len; ++i) text[i] = lowerNarrow(text[i]);
  }
}

bool String::convertToWide(uint32 codePage) {
  if (isWide) return true;
  if (!buffer || len == 0) {
    isWide = 1;
    return true;
  }
  const char8* text = static_cast<const char8*>(buffer);
  if (text[0] == 0) return false;
  // The length -1 makes the API read up to the terminator and count it in the result: "abc" gives
  // 4, which is 3 characters. MB_ERR_INVALID_CHARS makes bad bytes fail the call instead of being
  // replaced.
  int size = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text, -1, nullptr, 0);
  if (size <= 0 || uint32(size) - 1 > kMaxLength) return false;
  char16* block = static_cast<char16*>(allocBlock((size_t(size) + 1) * 2));
  if (!block) return false;
  int written = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text, -1, block, size);
  if (written <= 0) {
    freeBlock(block);
    return false;
  }
  block[written] = 0;
  // The old text is given up only after the second call has succeeded, which keeps the string
  // unchanged on every failure above.
  freeBlock(buffer);
  buffer = block;
  isWide = 1;
  recountLength();
  return true;
}

bool String::convertToNarrow(uint32 codePage) {
  const bool wasNarrow = !isWide;
  // The string does not record its code page, so 8-bit text is taken to be in the ANSI page. Page
  // 0 then needs no work, while another page is reached by way of UTF-16.
  if (wasNarrow) {
    if (codePage == 0) return true;
    if (!convertToWide(0)) return false;
  }
  if (!buffer || len == 0) {
    isWide = 0;
    return true;
  }
  const char16* text = static_cast<const char16*>(buffer);
  // With no flags set, characters missing from the page are replaced by a default one instead of
  // failing the call, so narrowing can lose text that widening will not bring back.
  int size = WideCharToMultiByte(codePage, 0, text, -1, nullptr, 0, nullptr, nullptr);
  char8* block = nullptr;
  int written = 0;
  // If the size is unusable or the allocation fails, written stays 0 and block stays null, which
  // freeBlock accepts.
  if (size > 0 && uint32(size) - 1 <= kMaxLength && (block = static_cast<char8*>(allocBlock(size_t(size) + 1))))
    written = WideCharToMultiByte(codePage, 0, text, -1, block, size, nullptr, nullptr);
  if (written < 1) {
    freeBlock(block);
    // Leave 8-bit text as it came in.
    if (wasNarrow) convertToNarrow(0);
    return false;
  }
  block[written] = 0;
  freeBlock(buffer);
  buffer = block;
  isWide = 0;
  recountLength();
  return true;
}

// Converts the whole string, not one character, so index counts bytes of the narrowed text and
// later calls find it already 8-bit.
char8 String::narrowCharAt(uint32 index) {
  if (isWide && !isEmpty()) convertToNarrow(0);
  return ConstString::narrowCharAt(index);
}

char16 String::wideCharAt(uint32 index) {
  if (!isWide && !isEmpty()) convertToWide(0);
  return ConstString::wideCharAt(index);
}

// A conversion frees the old block, so a pointer from an earlier wideText() must not be used
// afterwards; the same holds the other way round. If the conversion fails the text keeps its
// width, and the base version returns an empty text.
const char8* String::narrowText() {
  if (isWide && !isEmpty()) convertToNarrow(0);
  return ConstString::narrowText();
}

const char16* String::wideText() {
  if (!isWide && !isEmpty()) convertToWide(0);
  return ConstString::wideText();
}

}  // namespace Malvor
