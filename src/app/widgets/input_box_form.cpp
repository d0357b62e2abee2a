/*
 * Asks for one line of text in a modal dialog. Callers go through ask, which hands the question to
 * the input-box hook when one is installed and otherwise runs a form that lives only for that
 * call.
 */
#include "app/widgets/input_box_form.h"

#include "instruments/widgets/input_box.h"
#include "touch/widgets/edit_kbr.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TInputBoxForm::TInputBoxForm(const QString& caption, const QString& prompt, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(caption);
    setWindowModality(Qt::ApplicationModal);
    Label1 = new QLabel(prompt);
    Edit1 = new TEditKbr;
    Edit1->setShowKbr(false);
    // A letter marked with & in the prompt then moves the focus to the edit box.
    Label1->setBuddy(Edit1);
    BotonAceptar = new QPushButton(QStringLiteral("Aceptar"));
    BotonCancelar = new QPushButton(QStringLiteral("Cancelar"));
    BotonAceptar->setDefault(true);
    connect(BotonAceptar, &QPushButton::clicked, this, &QDialog::accept);
    connect(BotonCancelar, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BotonAceptar);
    buttons->addWidget(BotonCancelar);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Edit1);
    layout->addLayout(buttons);
    setMinimumWidth(280);
}

std::optional<QString> TInputBoxForm::ask(QWidget* parent, const QString& caption,
                                          const QString& prompt) {
    if (inputBoxHooked()) return askText(parent, caption, prompt, QString());
    TInputBoxForm form(caption, prompt, parent);
    if (form.exec() != QDialog::Accepted) return std::nullopt;
    // The text is returned as typed: accepting an empty box gives an empty string, while
    // cancelling gives nullopt, so callers must tell the two apart.
    return form.Edit1->text();
}
