// Automation texts and values.  A BSTR is preceded by its length in bytes, so texts may hold
// zero bytes and SysStringLen needs no scan.
#include <ole/ole2.h>

#include <cstdlib>
#include <cstring>

extern "C" {
// Keeps length-prefixed texts and the resources that variants own. A BSTR points just past its
// prefix, so allocating, measuring and freeing must agree on that offset, and only SysFreeString
// can release one. The variant functions build on this: a copy duplicates the text or takes a
// reference on the object, and a clear gives it back.
const GUID GUID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
}

BSTR SysAllocStringLen(LPCOLESTR pch, UINT cch) {
  auto *block = static_cast<char *>(std::malloc(sizeof(UINT) + size_t(cch) + 1));
  if (!block) return nullptr;
  std::memcpy(block, &cch, sizeof(UINT));
  BSTR text = block + sizeof(UINT);
  if (pch)
    std::memcpy(text, pch, cch);
  else
    std::memset(text, 0, cch);
  // The terminator is not counted in the stored length: for cch 3 four characters are written and
  // SysStringLen returns 3.
  text[cch] = '\0';
  return text;
}

BSTR SysAllocString(LPCOLESTR psz) {
  if (!psz) return nullptr;
  return SysAllocStringLen(psz, UINT(std::strlen(psz)));
}

void SysFreeString(BSTR bstr) {
  if (bstr) std::free(bstr - sizeof(UINT));
}

UINT SysStringLen(BSTR bstr) {
  if (!bstr) return 0;
  UINT n;
  std::memcpy(&n, bstr - sizeof(UINT), sizeof(UINT));
  return n;
}

void VariantInit(VARIANTARG *pvarg) {
  if (!pvarg) return;
  std::memset(pvarg, 0, sizeof *pvarg);
  pvarg->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANTARG *pvarg) {
  if (!pvarg) return E_INVALIDARG;
  switch (pvarg->vt) {
    case VT_BSTR:
      SysFreeString(pvarg->bstrVal);
      break;
    case VT_DISPATCH:
    case VT_UNKNOWN:
      if (pvarg->punkVal) pvarg->punkVal->Release();
      break;
    default:
      break;
  }
  // With the type back at VT_EMPTY, a second clear finds nothing to release.
  VariantInit(pvarg);
  return S_OK;
}

HRESULT VariantCopy(VARIANTARG *pvargDest, const VARIANTARG *pvargSrc) {
  if (!pvargDest || !pvargSrc) return E_INVALIDARG;
  if (pvargDest == pvargSrc) return S_OK;
  VARIANT copy = *pvargSrc;
  switch (copy.vt) {
    case VT_BSTR:
      if (pvargSrc->bstrVal) {
        copy.bstrVal = SysAllocStringLen(pvargSrc->bstrVal, SysStringLen(pvargSrc->bstrVal));
        if (!copy.bstrVal) return E_OUTOFMEMORY;
      }
      break;
    case VT_DISPATCH:
    case VT_UNKNOWN:
      if (copy.punkVal) copy.punkVal->AddRef();
      break;
    default:
      break;
  }
  // The old content goes only now: a failed allocation has already returned with the target
  // untouched, and an object held by both variants has its extra reference.
  VariantClear(pvargDest);
  *pvargDest = copy;
  return S_OK;
}

LPVOID CoTaskMemAlloc(SIZE_T cb) { return std::malloc(cb ? cb : 1); }

void CoTaskMemFree(LPVOID pv) { std::free(pv); }
