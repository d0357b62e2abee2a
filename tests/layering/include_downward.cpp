// Built only by the layering test: the acquisition area reaching down into
// the model. This must compile, so that the upward case fails for the right
// reason.
#include "instruments/instrument_model.h"
