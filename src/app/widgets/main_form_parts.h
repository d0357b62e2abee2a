#pragma once
// Complete types of the parts TMainForm owns through std::unique_ptr, needed
// where the main window is destroyed. The database and recorder classes are
// still being written: the empty classes below stand in until their owners
// replace each one with an #include of the real header.
#include "acquisition/acquisition.h"

class TDatabase {}; // replaced by the database layer's header
class TRecorder {}; // replaced by the recorder's header
