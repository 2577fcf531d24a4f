#include "platform/ado/raise.h"

#include "platform/ado/faults.h"
#include "platform/codepage.h"

namespace ado {

void Raise(HRESULT hr, const std::string& utf8Description) {
  // Descriptions quote sheet names and cells: no control character of a
  // file reaches the report or a terminal.
  throw _com_error(hr, platform::DisplayUtf8(platform::Utf16FromUtf8(utf8Description)));
}

void CheckInjected(int call) {
  const HRESULT hr = InjectedFailure(static_cast<Call>(call));
  if (FAILED(hr)) throw _com_error(hr);
}

}  // namespace ado
