// Reading and writing the instrument's parameters from the page
// "Parámetros adicionales" of the properties dialog. The transactions run on
// the acquisition worker (AcquisitionSession::submit), between two polls; the
// page hears of each one through the progress bar and of the outcome on this
// thread.
#include "instruments/widgets/form_prop_inst.h"

#include "acquisition/acquisition_session.h"
#include "acquisition/parameter_transfer.h"
#include "gui/message_box.h"
#include "instruments/setpoint_value.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>

#include <atomic>
#include <memory>

namespace {

using PT = ParameterTransfer;

const QString ReadFailedText =
    QStringLiteral("Hubo un error en las comunicaciones. Por favor verifique la conexión.");

// The settings of a transfer: which parameters and their "S" flags as the
// check boxes of "Avanzadas2" stand, registers, decimals registers and CRC
// from the stored records, and the address typed in the ID field.
std::optional<PT::Settings> transferSettings(TFormPropInst& f) {
    const auto address = parseInt32(f.ID->text());
    if (!address || *address < 0 || *address > 255) return std::nullopt;
    const auto n = static_cast<std::size_t>(f.NumeroAparato);
    const InstrumentModel& m = f.model();
    PT::Settings s =
        PT::settingsFrom(m.Avanzadas1[n], m.Avanzadas2[n], static_cast<quint8>(*address));
    const auto enable = f.enableBoxes();
    const auto scaled = f.decimalBoxes();
    for (std::size_t i = 0; i < PT::Count; ++i) {
        s.parameters[i].enabled = enable[i] && enable[i]->isChecked();
        s.parameters[i].scaled = i < PT::ScaledCount && scaled[i] && scaled[i]->isChecked();
    }
    return s;
}

// The field of parameter i on the page.
QWidget* fieldOf(TFormPropInst& f, int i) {
    if (PT::isList(i)) return f.valueList(i);
    return f.valueFields()[static_cast<std::size_t>(i)];
}

// IN1 and IN2 are checked at every change; DR1 and DR2 only when left.
bool checkedWhileTyping(int i) {
    return i == PT::IN1 || i == PT::IN2;
}

// What the page shows beside the bar: the exchange under way and the
// parameters that did not answer. Touched on the window's thread only.
struct ExchangeState {
    QString current;
    QStringList silent;
};

void showExchange(TFormPropInst& f, const ExchangeState& state) {
    QString text = f.CancelTransfer->isEnabled() ? state.current : QStringLiteral("Cancelando…");
    if (!state.silent.isEmpty()) {
        if (!text.isEmpty()) text += QLatin1Char('\n');
        text += state.silent.join(QStringLiteral(", ")) + QStringLiteral(": sin respuesta");
    }
    f.TransferStatus->setText(text);
}

// The watch of a transfer on the page. Its calls come from the thread that
// runs the line and are posted to the window's thread, where the page is
// looked for again (it may have closed meanwhile). verbFor names what an
// exchange does ("Leyendo", "Escribiendo").
PT::Watch pageWatch(TFormPropInst& f, std::function<QString(const QString&)> verbFor,
                    std::shared_ptr<std::atomic<bool>> cancel) {
    const QPointer<TFormPropInst> self(&f);
    const auto state = std::make_shared<ExchangeState>();
    const auto onPage = [self, state](std::function<void(TFormPropInst&, ExchangeState&)> change) {
        QMetaObject::invokeMethod(
            qApp, [self, state, change] {
                if (self) change(*self, *state);
            },
            Qt::QueuedConnection);
    };
    PT::Watch w;
    w.trying = [onPage, verbFor](const QString& name) {
        onPage([text = verbFor(name) + QLatin1Char(' ') + name + QStringLiteral("…")](
                   TFormPropInst& page, ExchangeState& st) {
            st.current = text;
            showExchange(page, st);
        });
    };
    w.tried = [onPage](const QString& name, bool answered) {
        onPage([name, answered](TFormPropInst& page, ExchangeState& st) {
            page.ProgressBar1->setValue(page.ProgressBar1->value() + 1);
            if (answered) return;
            st.silent << name;
            showExchange(page, st);
        });
    };
    w.cancelled = [cancel] { return cancel->load(); };
    return w;
}

void startProgress(TFormPropInst& f, int steps) {
    f.ProgressBar1->setRange(0, std::max(steps, 1));
    f.ProgressBar1->setValue(0);
    f.ProgressBar1->show();
    f.Label1->show();
    f.TransferStatus->clear();
    f.TransferStatus->show();
    f.CancelTransfer->setEnabled(true);
    f.CancelTransfer->show();
    f.Estado->show();
}

void endProgress(TFormPropInst& f) {
    f.ProgressBar1->hide();
    f.Label1->hide();
    f.TransferStatus->hide();
    f.CancelTransfer->hide();
}

void refuseAddress(TFormPropInst& f) {
    showMessage(
        &f, QMessageBox::Critical, ErrorTitle,
        QStringLiteral("La dirección del campo ID debe ser un número entero entre 0 y 255."));
    f.ID->setFocus();
    f.ID->selectAll();
}

// Tells every refused value in one box and shows the first field refused.
void refuseValues(TFormPropInst& f, const QList<PT::Refusal>& refused) {
    QStringList lines;
    for (const PT::Refusal& r : refused)
        lines << r.message;
    showMessage(&f, QMessageBox::Critical, ErrorTitle,
                QStringLiteral("No se envió ningún valor al equipo.\n") +
                    lines.join(QLatin1Char('\n')));
    QWidget* field = fieldOf(f, refused.first().index);
    field->setFocus();
    if (auto* edit = qobject_cast<QLineEdit*>(field)) edit->selectAll();
    f.Label3->setText(QStringLiteral("Valores modificados"));
}

} // namespace

void TFormPropInst::BotonRefrescarClick() {
    const auto settings = transferSettings(*this);
    if (!settings) return refuseAddress(*this);
    const PT::Settings s = *settings;
    startProgress(*this, PT::readSteps(s));
    const auto cancel = beginTransfer();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    auto result = std::make_shared<PT::ReadResult>();
    const PT::Watch watch =
        pageWatch(*this, [](const QString&) { return QStringLiteral("Leyendo"); }, cancel);
    QPointer<TFormPropInst> self(this);
    // Off this thread: a silent instrument never holds the window.
    m_session.submitAway(
        [result, s, watch](TMoviraComm& link, TPortHandle h) {
            *result = PT::read(link, h, s, watch);
        },
        [self, result] {
            if (!self) return;
            TFormPropInst& f = *self;
            f.endTransfer();
            if (result->cancelled) {
                // The user stopped it: no error, the fields as they were.
                endProgress(f);
                f.Label3->setText(QStringLiteral("Lectura cancelada"));
                return;
            }
            if (!result->ok) {
                showMessage(&f, QMessageBox::Critical, ErrorTitle, ReadFailedText);
                endProgress(f);
                f.Label3->setText(QStringLiteral("Fallo comunicaciones al recibir"));
                return;
            }
            for (std::size_t i = 0; i < f.m_readValues.size(); ++i)
                f.m_readValues[i] = result->texts[i];
            f.fillValues([&f, &result] {
                const auto fields = f.valueFields();
                for (std::size_t i = 0; i < PT::ScaledCount; ++i)
                    fields[i]->setText(result->texts[i]);
                for (int i = 0; i < PT::Count; ++i) {
                    if (!PT::isList(i)) continue;
                    // A value outside the list leaves it without a selection.
                    f.valueList(i)->setCurrentIndex(static_cast<int>(
                        PT::listItems().indexOf(result->texts[static_cast<std::size_t>(i)])));
                }
            });
            // The fields hold what the instrument holds: they may be written back.
            f.allowWrite(true);
            endProgress(f);
            f.Label3->setText(QStringLiteral("Valores leidos"));
        });
}

void TFormPropInst::BotonActualizarClick() {
    const auto settings = transferSettings(*this);
    if (!settings) return refuseAddress(*this);
    const PT::Settings s = *settings;
    PT::Values values;
    const auto fields = valueFields();
    for (std::size_t i = 0; i < PT::ScaledCount; ++i)
        values[i] = fields[i]->text();
    for (int i = 0; i < PT::Count; ++i) {
        if (!PT::isList(i)) continue;
        const int index = valueList(i)->currentIndex();
        values[static_cast<std::size_t>(i)] = index < 0 ? QString() : PT::listItems().value(index);
    }
    // Every value is checked before the line is used: a bad one writes nothing.
    if (const QList<PT::Refusal> refused = PT::check(s, values); !refused.isEmpty())
        return refuseValues(*this, refused);

    startProgress(*this, PT::writeSteps(s));
    Label1->setText(QStringLiteral("Actualizando valores"));
    const auto cancel = beginTransfer();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    auto result = std::make_shared<PT::WriteResult>();
    // The decimals of a group are read before the writes.
    const PT::Watch watch = pageWatch(
        *this,
        [](const QString& name) {
            return PT::indexOf(name) < 0 ? QStringLiteral("Leyendo")
                                         : QStringLiteral("Escribiendo");
        },
        cancel);
    QPointer<TFormPropInst> self(this);
    m_session.submitAway(
        [result, s, values, watch](TMoviraComm& link, TPortHandle h) {
            *result = PT::write(link, h, s, values, watch);
        },
        [self, result, values] {
            if (!self) return;
            TFormPropInst& f = *self;
            f.endTransfer();
            endProgress(f);
            f.journalWrite(*result, values);
            if (result->cancelled) {
                QString text = QStringLiteral("Envío cancelado");
                QStringList sent;
                for (const int i : result->written)
                    sent << PT::parameterName(i);
                if (!sent.isEmpty())
                    text += QStringLiteral("\nEnviados: ") + sent.join(QStringLiteral(", "));
                f.Label3->setText(text);
                return;
            }
            switch (result->status) {
            case PT::WriteResult::Status::Refused:
                // Too large or too precise for the decimals just read: nothing went out.
                refuseValues(f, result->refused);
                return;
            case PT::WriteResult::Status::Failed: {
                QString text = QStringLiteral("Fallo comunicaciones al enviar");
                // The parameters whose decimals could not be read were not sent at all.
                if (!result->skipped.isEmpty())
                    text += QStringLiteral("\nNo enviados: ") +
                            result->skipped.join(QStringLiteral(", "));
                f.Label3->setText(text);
                return;
            }
            case PT::WriteResult::Status::Sent:
                f.Label3->setText(QStringLiteral("Valores enviados"));
                return;
            }
        });
}

// ---- edits of the values ----

void TFormPropInst::connectValueHandlers() {
    // The form's handlers replace the boxes' own number check.
    for (int i = 0; i < ParameterCount; ++i) {
        const CatalogueRow& r = m_catalogue[static_cast<std::size_t>(i)];
        if (r.list)
            connect(r.list, &QComboBox::currentIndexChanged, this, [this] { SP1Change(); });
        else if (checkedWhileTyping(i))
            r.value->setChangeHandler([this, field = r.value] { IN1Change(field); });
        else
            r.value->setChangeHandler([this] { SP1Change(); });
    }
    // Leaving a field is the focus moving on to another control of this dialog,
    // once the field has finished with the focus; the dialog losing the focus to
    // another window (a message box) is no leaving.
    m_leaveWatch =
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
            if (m_refusingValue || !old || !now || now->window() != this) return;
            for (int i = 0; i < ParameterCount; ++i) {
                NumberEdit* field = m_catalogue[static_cast<std::size_t>(i)].value;
                // A field hidden with its page loses the focus without being left.
                if (PT::isRangeChecked(i) && old == field && field->isVisible()) IN1Change(field);
            }
        });
}

void TFormPropInst::fillValues(const std::function<void()>& fill) {
    const bool wasFilling = m_fillingValues;
    m_fillingValues = true;
    fill();
    m_fillingValues = wasFilling;
}

void TFormPropInst::allowWrite(bool allowed) {
    m_writeAllowed = allowed;
    BotonActualizar->setEnabled(m_writeAllowed && !m_transferRunning);
}

// One transfer at a time: a second click would queue a second one behind it.
std::shared_ptr<std::atomic<bool>> TFormPropInst::beginTransfer() {
    m_transferRunning = true;
    BotonRefrescar->setEnabled(false);
    BotonActualizar->setEnabled(false);
    m_cancelTransfer = std::make_shared<std::atomic<bool>>(false);
    return m_cancelTransfer;
}

void TFormPropInst::endTransfer() {
    m_transferRunning = false;
    m_cancelTransfer.reset();
    BotonRefrescar->setEnabled(true);
    allowWrite(m_writeAllowed);
}

void TFormPropInst::cancelTransfer() {
    if (!m_cancelTransfer) return;
    m_cancelTransfer->store(true);
    CancelTransfer->setEnabled(false);
    TransferStatus->setText(QStringLiteral("Cancelando…"));
}

void TFormPropInst::SP1Change() {
    if (m_fillingValues) return;
    Label3->setText(QStringLiteral("Valores modificados"));
    if (m_expanded) Estado->show();
    allowWrite(true);
}

void TFormPropInst::IN1Change(NumberEdit* field) {
    if (m_fillingValues || m_refusingValue) return;
    QString problem;
    try {
        const qint32 value = integerFromText(field->text());
        if (value >= 0 && value <= PT::RangeMax) {
            allowWrite(true);
            return;
        }
        problem = PT::rangeMessage();
    } catch (const ConversionError& e) {
        // Text that is no integer: the same words the general error handler uses.
        problem = QString::fromUtf8(e.what());
    }
    refuseValue(field, problem);
}

void TFormPropInst::refuseValue(NumberEdit* field, const QString& message) {
    m_refusingValue = true;
    field->setFocus();
    field->selectAll();
    allowWrite(false);
    showMessage(this, QMessageBox::NoIcon, QCoreApplication::applicationName(), message);
    Label3->setText(QStringLiteral("Valores modificados"));
    if (m_expanded) Estado->show();
    m_refusingValue = false;
}

void TFormPropInst::journalWrite(const PT::WriteResult& result, const PT::Values& values) {
    for (const int i : result.written) {
        const auto at = static_cast<std::size_t>(i);
        const QString name = PT::parameterName(i);
        const bool answered = !result.failed.contains(name);
        m_session.noteEvent({QDateTime::currentDateTime(), EventKind::ParameterWritten,
                             NumeroAparato, 0,
                             answered ? QStringLiteral("Parámetro %1 enviado").arg(name)
                                      : QStringLiteral("Parámetro %1 enviado, sin respuesta").arg(name),
                             m_readValues[at], values[at]});
    }
}
