// Instrument commands of the main window. Placeholder bodies: the owner of the
// instruments window replaces them.
#include "app/widgets/main_form.h"

void TMainForm::ToolButton6Click() {
    // To be filled by the instruments owner.
}

void TMainForm::ToolButton7Click() {
    // To be filled by the instruments owner.
}

void TMainForm::createInstForm() {
    // To be filled by the instruments owner.
}
