// Basic integer types and result codes shared by every interface of the library.
#pragma once

#include <cstdint>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace Malvor {

using int8 = int8_t;
using uint8 = uint8_t;
using int16 = int16_t;
using uint16 = uint16_t;
using int32 = int32_t;
using uint32 = uint32_t;
using int64 = int64_t;
using uint64 = uint64_t;
using char8 = char;
using char16 = wchar_t;  // UTF-16 code unit, as Windows uses it

// Result of interface operations: the Windows HRESULT values S_OK, S_FALSE,
// E_NOINTERFACE, E_INVALIDARG, E_NOTIMPL, E_FAIL, E_UNEXPECTED, E_OUTOFMEMORY.
using ResultCode = int32;

}  // namespace Malvor
