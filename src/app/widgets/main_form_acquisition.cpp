// Acquisition commands of the main window. Placeholder bodies: the owner of
// acquisition replaces them with the real start/stop of the polling thread.
#include "app/widgets/main_form.h"

void TMainForm::ComenzarExecute() {
    // To be filled by the acquisition owner.
}

void TMainForm::TerminarExecute() {
    // To be filled by the acquisition owner.
}
