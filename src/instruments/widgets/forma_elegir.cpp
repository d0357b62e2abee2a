/*
 * Asks whether a new instrument is a controller or a programmer and hands the answer to the
 * TInstForm it was given. The two check boxes work as an exclusive pair through their clicked
 * signals. Nothing is created before the accept button is pressed; cancelling just rejects the
 * dialog.
 */
#include "instruments/widgets/forma_elegir.h"

#include "instruments/instrument_model.h"
#include "instruments/widgets/inst_form.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TFormaElegir::TFormaElegir(TInstForm& instForm, QWidget* parent)
    : QDialog(parent), m_instForm(instForm) {
    setWindowTitle(QStringLiteral("Equipo"));
    GroupBox1 = new QGroupBox(this);
    Controlador = new QCheckBox(QStringLiteral("Controlador"), GroupBox1);
    Programador = new QCheckBox(QStringLiteral("Programmer"), GroupBox1);
    Controlador->setChecked(true);
    auto* box = new QVBoxLayout(GroupBox1);
    box->addWidget(Controlador);
    box->addWidget(Programador);

    BitBtn1 = new QPushButton(QStringLiteral("&Aceptar"), this);
    BitBtn2 = new QPushButton(QStringLiteral("&Cancelar"), this);
    BitBtn1->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GroupBox1);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // clicked comes from the user's action and not from setChecked, so clearing the other box in
    // ProgramadorClick does not call the handler back and clear both.
    connect(Controlador, &QCheckBox::clicked, this, [this] { ProgramadorClick(Controlador); });
    connect(Programador, &QCheckBox::clicked, this, [this] { ProgramadorClick(Programador); });
    connect(BitBtn1, &QPushButton::clicked, this, &TFormaElegir::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

void TFormaElegir::ProgramadorClick(QCheckBox* clicked) {
    QCheckBox* other = clicked == Controlador ? Programador : Controlador;
    other->setChecked(false);
}

void TFormaElegir::BitBtn1Click() {
    // Programador alone decides: with both boxes clear the type is ControllerType as well.
    m_instForm.AparatoCreate(Programador->isChecked() ? ProgrammerType : ControllerType);
    accept();
}
