// Database commands of the main window. Placeholder bodies: the owner of the
// database replaces them (start-up steps, CargarBase, recording schedule).
#include "app/widgets/main_form.h"

void TMainForm::CargarBaseExecute() {
    // To be filled by the database owner.
}

bool TMainForm::openDatabaseAtStartUp() {
    // To be filled by the database owner: start-up carries on without a database.
    return true;
}

void TMainForm::recordingSchedule() {
    // To be filled by the database owner.
}
