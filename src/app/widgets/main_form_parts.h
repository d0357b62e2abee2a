#pragma once
// Complete types of the parts TMainForm owns through std::unique_ptr, needed
// where the main window is destroyed.
#include "acquisition/acquisition_session.h"
#include "acquisition/recorder.h"
#include "storage/database.h"
