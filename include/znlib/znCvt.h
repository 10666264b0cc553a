/* Engineering numbers: reading doubles written with scale letters and unit names (4.7k,
 * 10uF, 1meg) and writing them in automatic, scientific or engineering form. */
#ifndef TOLVEN_ZNLIB_ZNCVT_H
#define TOLVEN_ZNLIB_ZNCVT_H

#include "win32/windef.h"

#ifdef __cplusplus
extern "C" {
#endif

#define ZN_CVT_AUTO 0
#define ZN_CVT_SCIENTIFIC 1
#define ZN_CVT_ENGINEERING 2
#define ZN_CVT_SCALED 3

TOLVEN_API double znCvtStrtod(const char *text, char **end);
/* The text in a shared 160-byte buffer, valid until the next call. */
TOLVEN_API const char *znCvtDtostr(double value, int style, int digits, double threshold);
TOLVEN_API int znStrMatchLen(const char *text, const char *word);
TOLVEN_API const char *znCvtIntToText(int value);
TOLVEN_API const char *znCvtLongToText(long value);

#ifdef __cplusplus
}
#endif
#endif
