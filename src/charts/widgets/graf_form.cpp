#include "charts/widgets/graf_form.h"

#include "acquisition/app_context.h"
#include "acquisition/recorder.h"
#include "gui/mdi_child.h"
#include "instruments/instrument_model.h"

#include <QCloseEvent>

TGrafForm::TGrafForm(const AppContext& ctx, int n, QWidget* parent)
    : QWidget(parent), m_ctx(ctx), m_n(n) {}

TGrafForm::~TGrafForm() = default;

TGrafForm* TGrafForm::open(const AppContext& ctx, int n, const QString& tableCaption,
                           QMdiArea* area) {
    auto* form = new TGrafForm(ctx, n);
    form->setWindowTitle(QStringLiteral("GRAFICO: ") + tableCaption);
    showMdiChild(area, form);
    if (n >= 0 && n < int(ctx.model.ChartOpen.size())) ctx.model.ChartOpen[n] = true;
    return form;
}

void TGrafForm::BotonActualizarClick() {}

void TGrafForm::ActualizarGrafico(const StoredReading&) {}

void TGrafForm::stopLoading() {}

bool TGrafForm::loading() const {
    return false;
}

void TGrafForm::closeChart() {
    mdiFrameOf(this)->close();
}

void TGrafForm::closeEvent(QCloseEvent* event) {
    event->accept();
    if (m_closedSent) return;
    m_closedSent = true;
    if (m_n >= 0 && m_n < int(m_ctx.model.ChartOpen.size())) m_ctx.model.ChartOpen[m_n] = false;
    emit closed(m_n);
}
