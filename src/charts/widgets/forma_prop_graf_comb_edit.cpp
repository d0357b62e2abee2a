// The combined chart's "Propiedades": the dialog made for one opening, loaded
// from the model and the chart window, and the rebuild of that window on
// "Aceptar".
#include "charts/widgets/forma_prop_graf_comb.h"

#include "gui/app_context.h"
#include "charts/widgets/chart_window.h"

#include <QPointer>

#include <qcustomplot.h>

bool TFormaPropGrafComb::edit(ChartWindow& chart, const AppContext& ctx) {
    // Owned by the chart, which may go while the dialog is open (the
    // program ending) and take the dialog with it.
    const QPointer<TFormaPropGrafComb> dialog = new TFormaPropGrafComb(ctx.model, &chart);
    dialog->fillList();
    dialog->load({chart.pointsOn(), chart.crosshairOn(), chart.legendVisible()});
    const QPointer<ChartWindow> target(&chart);
    TFormaPropGrafComb* self = dialog;
    dialog->rebuild = [self, target] {
        if (!target) return;
        const WindowOptions options = self->windowOptions();
        target->setPoints(options.points);
        target->setCrosshair(options.crosshair);
        // The legend keeps its room, as it always did in this window.
        target->setLegendVisible(options.legend, ChartWindow::LegendRoom::Keep);
        target->BotonActualizarClick();
    };
    const int result = dialog->exec();
    const bool accepted = dialog && result == QDialog::Accepted;
    delete dialog.data();
    return accepted;
}
