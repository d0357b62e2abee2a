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
    auto* caja = new QVBoxLayout(GroupBox1);
    caja->addWidget(Controlador);
    caja->addWidget(Programador);

    BitBtn1 = new QPushButton(QStringLiteral("&Aceptar"), this);
    BitBtn2 = new QPushButton(QStringLiteral("&Cancelar"), this);
    BitBtn1->setDefault(true);
    auto* botones = new QHBoxLayout;
    botones->addWidget(BitBtn1);
    botones->addWidget(BitBtn2);
    auto* todo = new QVBoxLayout(this);
    todo->addWidget(GroupBox1);
    todo->addLayout(botones);
    todo->setSizeConstraint(QLayout::SetFixedSize);

    connect(Controlador, &QCheckBox::clicked, this, [this] { ProgramadorClick(Controlador); });
    connect(Programador, &QCheckBox::clicked, this, [this] { ProgramadorClick(Programador); });
    connect(BitBtn1, &QPushButton::clicked, this, &TFormaElegir::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

void TFormaElegir::ProgramadorClick(QCheckBox* clicked) {
    QCheckBox* otro = clicked == Controlador ? Programador : Controlador;
    otro->setChecked(false);
}

void TFormaElegir::BitBtn1Click() {
    m_instForm.AparatoCreate(Programador->isChecked() ? ProgrammerType : ControllerType);
    accept();
}
