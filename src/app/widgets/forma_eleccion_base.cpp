#include "app/widgets/forma_eleccion_base.h"

#include "storage/bases_list.h"
#include "app/widgets/forma_abre_bases.h"
#include "gui/message_box.h"

#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

EleccionBaseHook& hook() {
    static EleccionBaseHook h;
    return h;
}

} // namespace

void setEleccionBaseHook(EleccionBaseHook h) {
    hook() = std::move(h);
}

bool elegirBaseDeDatos(const QString& programDir, QString& rutaBase, QWidget* parent) {
    if (hook()) return hook()(rutaBase);
    TFormaEleccionBase chooser(programDir, rutaBase, parent);
    if (chooser.exec() != QDialog::Accepted) return false;
    rutaBase = chooser.RutaBase;
    return true;
}

TFormaEleccionBase::TFormaEleccionBase(const QString& programDir, const QString& rutaBase,
                                       QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      RutaBase(rutaBase), m_programDir(programDir) {
    setObjectName(QStringLiteral("FormaEleccionBase"));
    ElegirArchivo = [this](bool baseNueva) { return elegirConDialogo(baseNueva); };
    construir();
}

void TFormaEleccionBase::construir() {
    setWindowTitle(QStringLiteral("Elección de la base de datos"));

    GroupBox1 = new QGroupBox(QStringLiteral("Abrir y cargar base de datos:"));
    RadioNueva = new QRadioButton(QStringLiteral("Base de datos nueva"));
    RadioNueva->setObjectName(QStringLiteral("RadioNueva"));
    RadioExistente = new QRadioButton(QStringLiteral("Base de datos existente"));
    RadioExistente->setObjectName(QStringLiteral("RadioExistente"));
    RadioExistente->setChecked(true);
    Image1 = new QLabel;
    Image1->setPixmap(style()->standardIcon(QStyle::SP_FileIcon).pixmap(24, 24));
    Image2 = new QLabel;
    Image2->setPixmap(style()->standardIcon(QStyle::SP_DialogOpenButton).pixmap(24, 24));
    ListBox1 = new QListWidget;
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListBox1->setMinimumWidth(420);

    auto* grupo = new QGridLayout(GroupBox1);
    grupo->addWidget(Image1, 0, 0);
    grupo->addWidget(RadioNueva, 0, 1);
    grupo->addWidget(Image2, 1, 0);
    grupo->addWidget(RadioExistente, 1, 1);
    grupo->addWidget(ListBox1, 2, 0, 1, 2);

    BotonAceptar = new QPushButton(QStringLiteral("&Aceptar"));
    BotonAceptar->setObjectName(QStringLiteral("BotonAceptar"));
    BotonAceptar->setDefault(true);
    BotonCancelar = new QPushButton(QStringLiteral("&Cancelar"));
    BotonCancelar->setObjectName(QStringLiteral("BotonCancelar"));
    BotonLimpiar = new QPushButton(QStringLiteral("Limpiar lista"));
    BotonLimpiar->setObjectName(QStringLiteral("BotonLimpiar"));
    BotonLimpiar->setToolTip(
        QStringLiteral("Este botón borra toda la lista de bases. NO BORRA LAS BASES!!!!!"));
    auto* botones = new QHBoxLayout;
    botones->addWidget(BotonLimpiar);
    botones->addStretch(1);
    botones->addWidget(BotonAceptar);
    botones->addWidget(BotonCancelar);

    auto* todo = new QVBoxLayout(this);
    todo->addWidget(GroupBox1);
    todo->addLayout(botones);
    todo->setSizeConstraint(QLayout::SetFixedSize); // fixed border, sized to its contents

    connect(RadioNueva, &QRadioButton::clicked, this, &TFormaEleccionBase::RadioNuevaClick);
    connect(RadioExistente, &QRadioButton::clicked, this, &TFormaEleccionBase::RadioExistenteClick);
    connect(BotonLimpiar, &QPushButton::clicked, this, &TFormaEleccionBase::BotonLimpiarClick);
    connect(BotonAceptar, &QPushButton::clicked, this, &TFormaEleccionBase::BotonAceptarClick);
    connect(BotonCancelar, &QPushButton::clicked, this, &TFormaEleccionBase::BotonCancelarClick);
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, &TFormaEleccionBase::ListBox1DblClick);
}

QStringList TFormaEleccionBase::items() const {
    QStringList result;
    for (int i = 0; i < ListBox1->count(); ++i)
        result << ListBox1->item(i)->text();
    return result;
}

void TFormaEleccionBase::cargarLista(const QStringList& items) {
    ListBox1->clear();
    ListBox1->addItems(items);
    ListBox1->setCurrentRow(0);
}

void TFormaEleccionBase::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormActivate();
}

// The list is read from the file when the window first shows.
void TFormaEleccionBase::FormActivate() {
    if (m_activado) return;
    m_activado = true;
    cargarLista(leerBasesLst(rutaBasesLst(m_programDir)));
}

void TFormaEleccionBase::RadioNuevaClick() {
    ListBox1->setCurrentRow(0);
    ListBox1->setEnabled(false);
}

void TFormaEleccionBase::RadioExistenteClick() {
    ListBox1->setEnabled(true);
}

// Clears the list shown; the file changes only with the next accept.
void TFormaEleccionBase::BotonLimpiarClick() {
    const auto answer =
        mostrarMensaje(this, QMessageBox::Question, TituloAtencion,
                       QStringLiteral("¿Está seguro de limpiar la lista de últimos programas?"),
                       QMessageBox::Yes | QMessageBox::No);
    if (answer == QMessageBox::Yes) cargarLista({MasArchivos});
}

QString TFormaEleccionBase::elegirConDialogo(bool baseNueva) {
    TFormaAbreBases dialog(m_programDir, this);
    dialog.BaseNueva = baseNueva;
    dialog.exec();
    return dialog.ArchivoElegido;
}

void TFormaEleccionBase::BotonAceptarClick() {
    const int row = ListBox1->currentRow();
    QStringList list = items();
    if (row > 0) {
        // A path that no longer exists fails later, when it is opened.
        RutaBase = ListBox1->item(row)->text();
    } else {
        RutaBase = ElegirArchivo ? ElegirArchivo(RadioNueva->isChecked()) : QString();
        if (agregarBase(list, RutaBase)) ListBox1->addItem(RutaBase);
    }
    const QString file = rutaBasesLst(m_programDir);
    if (!escribirBasesLst(file, list)) {
        mostrarMensaje(this, QMessageBox::Warning, TituloAtencion,
                       QStringLiteral("No se pudo guardar la lista de bases: ") +
                           QDir::toNativeSeparators(file));
    }
    accept();
}

void TFormaEleccionBase::ListBox1DblClick() {
    BotonAceptarClick();
}

void TFormaEleccionBase::BotonCancelarClick() {
    reject();
}
