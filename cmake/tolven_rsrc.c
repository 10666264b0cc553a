/* A module's resource image and its registration with the system layer: compile this file
 * into the module (as C or as C++) with the compiled resources named by TOLVEN_RSRC_IMAGE,
 *   llvm-rc /C 65001 <rc include dirs> /FO tool.res tool.rc
 *   c++ -x c++ -DTOLVEN_RSRC_IMAGE='"tool.res"' -c tolven_rsrc.c
 * (tolven_add_resources() does both, and may name several images by TOLVEN_RSRC_INCBIN).
 * The constructor makes the image known to FindResourceA and LoadStringA under the module's
 * handle; the image sits in the section ".rsrc", where GetFileVersionInfoA reads it from the
 * module's file. */
#include <win32/winres.h>

#ifndef TOLVEN_RSRC_INCBIN
#ifndef TOLVEN_RSRC_IMAGE
#error "TOLVEN_RSRC_IMAGE names the compiled resources (.res) of the module"
#endif
#define TOLVEN_RSRC_INCBIN ".incbin \"" TOLVEN_RSRC_IMAGE "\"\n"
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Images of several files join by concatenation (each is a whole number of DWORDs); the
 * empty entry that opens each one is skipped by the reader. */
__asm__(
    ".pushsection .rsrc,\"a\",@progbits\n"
    ".balign 16\n"
    ".hidden tolven_rsrc_image\n"
    "tolven_rsrc_image:\n" TOLVEN_RSRC_INCBIN
    ".hidden tolven_rsrc_image_end\n"
    "tolven_rsrc_image_end:\n"
    ".popsection\n");

extern const unsigned char tolven_rsrc_image[] __attribute__((visibility("hidden")));
extern const unsigned char tolven_rsrc_image_end[] __attribute__((visibility("hidden")));

__attribute__((constructor)) static void tolven_rsrc_register(void) {
  tolvenResourceRegister(tolven_rsrc_image, (DWORD)(tolven_rsrc_image_end - tolven_rsrc_image));
}

__attribute__((destructor)) static void tolven_rsrc_unregister(void) {
  tolvenResourceUnregister(tolven_rsrc_image);
}

#ifdef __cplusplus
}
#endif
