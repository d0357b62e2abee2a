// Built only by the layering test: the model, the lowest area, reaching up
// into the acquisition area. This must not compile.
#include "acquisition/serial_link.h"
