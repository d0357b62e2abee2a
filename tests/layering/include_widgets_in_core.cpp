// Built only by the layering test: the core, which links no Qt Widgets,
// naming a widget header with its module folder. This must not compile.
#include <QtWidgets/QWidget>
