/* A library that only carries a version resource. */
int graphics_notrans_marker(void) { return 1; }
