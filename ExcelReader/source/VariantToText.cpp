#include "ExcelReader/source/VariantToText.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <new>
#include <string>

#include "os/std_compat.h"
#include "platform/codepage.h"
#include "platform/com_error.h"
#include "platform/oleaut.h"

namespace {

template <typename... Args>
CString Printf(const char* format, Args... args) {
  const int length = std::snprintf(nullptr, 0, format, args...);
  if (length <= 0) return {};
  CString text(static_cast<std::size_t>(length), '\0');
  std::snprintf(text.data(), text.size() + 1, format, args...);
  return text;
}

CString Decimal(std::int32_t value) { return std::to_string(value); }

// printf's "%.Nf": to_chars gives the same correctly rounded digits, faster.
CString Fixed(double value, int decimals) {
  // Whole numbers, most cells of a channel list, without a float conversion.
  // The range test comes first: converting a larger double to an integer
  // is undefined.
  if (value > -1e15 && value < 1e15 && value == std::trunc(value) &&
      !(value == 0 && std::signbit(value))) {
    char digits[24];
    const char* end =
        std::to_chars(digits, digits + sizeof digits, static_cast<std::int64_t>(value)).ptr;
    CString text;
    text.reserve(static_cast<std::size_t>(end - digits) + 1 + static_cast<std::size_t>(decimals));
    text.append(digits, static_cast<std::size_t>(end - digits));
    text += '.';
    text.append(static_cast<std::size_t>(decimals), '0');
    return text;
  }
  char buffer[400];  // the largest double has 309 digits before the point
  const auto result =
      compat::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  // 400 bytes hold every double in fixed form; printf would follow LC_NUMERIC.
  return result.ec == std::errc() ? CString(buffer, result.ptr) : CString();
}

// A UTF-16 string up to its first NUL, narrowed; a null string gives "".
CString NarrowUpToNul(const char16_t* text) {
  if (text == nullptr) return {};
  return platform::NarrowFromWide(std::u16string_view(text));
}

CString DateText(DATE date) {
  UDATE fields{};
  if (FAILED(VarUdateFromDate(date, 0, &fields))) return "Invalid DateTime";
  // strftime's "%Y-%m-%d %H:%M:%S", written out: C runtimes differ on
  // whether %Y pads the years 100 to 999 (Windows' does), and the text must
  // be the same wherever the tool runs.
  return Printf("%d-%02d-%02d %02d:%02d:%02d", int{fields.wYear}, int{fields.wMonth},
                int{fields.wDay}, int{fields.wHour}, int{fields.wMinute}, int{fields.wSecond});
}

CString CurrencyText(CY value) {
  BSTR text = nullptr;
  if (FAILED(VarBstrFromCy(value, 0x400, 0, &text))) throw std::bad_alloc();
  CString narrow = platform::NarrowFromWide(std::u16string_view(text, SysStringLen(text)));
  SysFreeString(text);
  return narrow;
}

CString ChangedText(const VARIANT& value, VARTYPE to) {
  CVariant changed;
  const HRESULT hr = VariantChangeType(changed.ptr(), &value, 0, to);
  if (FAILED(hr)) throw _com_error(hr);
  return to == VT_R8 ? Fixed(changed.get().dblVal, 8) : NarrowUpToNul(changed.get().bstrVal);
}

}  // namespace

CString VariantToText(const VARIANT& value) {
  switch (value.vt) {
    case VT_EMPTY:
    case VT_NULL:
      return {};
    case VT_I2:
      return Decimal(VariantValueAs<std::int16_t>(value));
    case VT_I4:
    case VT_UI4:
    case VT_I8:  // only the low 32 bits count
    case VT_UI8:
    case VT_INT:
    case VT_UINT:
      return Decimal(VariantValueAs<std::int32_t>(value));
    case VT_I1:
    case VT_UI1:
      return Decimal(VariantValueAs<std::uint8_t>(value));
    case VT_UI2:
      return Decimal(VariantValueAs<std::uint16_t>(value));
    case VT_R4:
      return Fixed(static_cast<double>(VariantValueAs<float>(value)), 4);
    case VT_R8:
      return Fixed(VariantValueAs<double>(value), 8);
    case VT_CY:
      return CurrencyText(VariantValueAs<CY>(value));
    case VT_DATE:
      return DateText(VariantValueAs<DATE>(value));
    case VT_BSTR:
      return NarrowUpToNul(VariantValueAs<BSTR>(value));
    case VT_BOOL:
      return VariantValueAs<VARIANT_BOOL>(value) == 0 ? "FALSE" : "TRUE";
    case VT_DECIMAL:
      return ChangedText(value, VT_R8);
    case VT_VOID:
      return Printf("%8x", static_cast<unsigned>(VariantValueAs<std::uint32_t>(value)));
    case VT_LPSTR:
    case VT_LPWSTR:
      return ChangedText(value, VT_BSTR);
    case VT_BLOB:
    case VT_BLOB_OBJECT:
    case VT_ARRAY | VT_UI1:
      return "[BLOB]";
    default:
      return "UN_KNOW";
  }
}
