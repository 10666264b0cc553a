/* Typed values: descriptors that read a value from text (with validation and a numbered
 * error when the text is not acceptable), write it as text, copy it and release it.  A
 * descriptor points to its class (the operations of a family of types) and to the
 * type-specific data. */
#ifndef TOLVEN_ZNLIB_ZNVALUE_H
#define TOLVEN_ZNLIB_ZNVALUE_H

#include <stdint.h>

#include "win32/windef.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A value: a plain word (class kind 0) or a pointer to an object (class kind 2). */
typedef intptr_t znValueT;

#define ZN_VALUE_WORD 0
#define ZN_VALUE_OBJECT 2

/* Writes one piece of text; the result is handed back by print. */
typedef int (*znVTWriterT)(void *wdata, const char *text);

struct znValueType;

typedef struct znValueClass {
  int32_t kind;
  /* TEXT may be changed in place (the upper- and lower-case string types do so). */
  znValueT (*parse)(char *text, void *data);
  int (*print)(znValueT value, void *data, znVTWriterT writer, void *wdata);
  void (*release)(znValueT value, void *data);
  znValueT (*copy)(znValueT value, void *data);
  void (*destroy)(struct znValueType *type);
} znValueClassT;

typedef struct znValueType {
  const char *name;
  const znValueClassT *cls;
  void *data;
  int32_t refs;
} znValueTypeT;

/* The value of the last parse. */
TOLVEN_EXTERN_C TOLVEN_EXPORT znValueT znVTLastValue;

/* Type-specific data of each class. */
typedef struct {
  int32_t min, max;
} znVTIntDataT;
typedef struct {
  int64_t min, max;
} znVTInt64DataT;
typedef struct {
  double min, max;
} znVTFloatDataT;
typedef struct {
  int (*validate)(char *text);
  const char *name;
} znVTStringDataT;
typedef struct {
  int (*validate)(const char *path);
  const char *name;
  int32_t number; /* raised when validation fails; -1 means 1408 */
} znVTFileDataT;
typedef struct {
  int32_t count;
  const char *const *names;
} znVTEnumDataT;
typedef struct {
  const char *(*text)(void *value);
  void *(*copy)(void *value);
  void (*release)(void *value);
} znVTTextObjectDataT;
typedef struct {
  const char *(*text)(void *value);
} znVTTextRefDataT;
typedef struct {
  int (*print)(znValueT value, znVTWriterT writer, void *wdata);
  znValueT (*copy)(znValueT value);
  void (*release)(znValueT value);
  znValueT (*parse)(char *text); /* null: values cannot be read from text */
} znVTSelfPrintDataT;

/* A byte block value of znByteBlockVT. */
typedef struct {
  unsigned char *data;
  int32_t size;
  int32_t refs;
} znByteBlockT;

/* Classes. */
#define ZN_VT_DECLARE_CLASS(c) TOLVEN_EXTERN_C TOLVEN_EXPORT const znValueClassT c
ZN_VT_DECLARE_CLASS(znIntegerVC);
ZN_VT_DECLARE_CLASS(znInt64VC);
ZN_VT_DECLARE_CLASS(znFloatVC);
ZN_VT_DECLARE_CLASS(znStringVC);
ZN_VT_DECLARE_CLASS(znFileNameVC);
ZN_VT_DECLARE_CLASS(znEnumVC);
ZN_VT_DECLARE_CLASS(znFlagsVC);
ZN_VT_DECLARE_CLASS(znTextObjectVC);
ZN_VT_DECLARE_CLASS(znTextRefVC);
ZN_VT_DECLARE_CLASS(znSelfPrintVC);

/* Predefined descriptors. */
#define ZN_VT_DECLARE(t) TOLVEN_EXTERN_C TOLVEN_EXPORT znValueTypeT t
ZN_VT_DECLARE(znIntVT);
ZN_VT_DECLARE(znPositiveIntVT);
ZN_VT_DECLARE(znUnsignedIntVT);
ZN_VT_DECLARE(znCharVT);
ZN_VT_DECLARE(znInt64VT);
ZN_VT_DECLARE(znFloatVT);
ZN_VT_DECLARE(znPositiveFloatVT);
ZN_VT_DECLARE(znStringVT);
ZN_VT_DECLARE(znStringUpperVT);
ZN_VT_DECLARE(znStringLowerVT);
ZN_VT_DECLARE(znStringRestOfLineVT);
ZN_VT_DECLARE(znStringRestOfLine1VT);
ZN_VT_DECLARE(znStringConstVT);
ZN_VT_DECLARE(znStringNotEmptyVT);
ZN_VT_DECLARE(znFileNameVT);
ZN_VT_DECLARE(znFileReadVT);
ZN_VT_DECLARE(znFileWriteVT);
ZN_VT_DECLARE(znFileReadWriteVT);
ZN_VT_DECLARE(znDirVT);
ZN_VT_DECLARE(znDirWriteVT);
ZN_VT_DECLARE(znYesNoVT);
ZN_VT_DECLARE(znOnOffVT);
ZN_VT_DECLARE(znTrueFalseVT);
ZN_VT_DECLARE(znErrSevVT);
ZN_VT_DECLARE(znErrCntxVT);
ZN_VT_DECLARE(znErrActionVT);
ZN_VT_DECLARE(znErrStyleVT);
ZN_VT_DECLARE(znErrVT);
ZN_VT_DECLARE(znPrefVT);
ZN_VT_DECLARE(znTypespecVT);
ZN_VT_DECLARE(znStrArrayVT);
ZN_VT_DECLARE(znByteBlockVT);
ZN_VT_DECLARE(znVoidVT);
ZN_VT_DECLARE(znCallbackVT);
ZN_VT_DECLARE(znAnyVT);

/* Convenience: the descriptor's class operations. */
TOLVEN_API znValueT znValueParse(znValueTypeT *type, char *text);
TOLVEN_API int znValuePrint(znValueTypeT *type, znValueT value, znVTWriterT writer, void *wdata);
TOLVEN_API znValueT znValueCopy(znValueTypeT *type, znValueT value);
TOLVEN_API void znValueRelease(znValueTypeT *type, znValueT value);

#ifdef __cplusplus
}
#endif
#endif
