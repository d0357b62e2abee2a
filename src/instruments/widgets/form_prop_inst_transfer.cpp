// Reading and writing the instrument's parameters from the page
// "Parámetros adicionales" of the properties dialog.
#include "instruments/widgets/form_prop_inst.h"

void TFormPropInst::BotonRefrescarClick() {}

void TFormPropInst::BotonActualizarClick() {}
