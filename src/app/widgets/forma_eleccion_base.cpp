/*
 * Runs the modal choice of a database and hands the chosen path back to the caller. chooseDatabase
 * asks the installed hook if there is one; otherwise it builds the dialog, whose first showing
 * fills the list from the file. "Aceptar", a double click and "Servidor..." set RutaBase and end
 * in acceptChoice, which saves the list and closes. Row numbers carry meaning: row 0 stands for
 * browsing, and the rows after it are taken as stored paths or server addresses.
 */
#include "app/widgets/forma_eleccion_base.h"

#include "app/widgets/forma_abre_bases.h"
#include "gui/message_box.h"
#include "storage/bases_list.h"
#include "storage/database_error.h"
#include "storage/database_target.h"

#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

#include <utility>

namespace {

// The hook lives inside the function so that it is built on first use, whatever the order in which
// static objects start. Returning a reference lets the setter and chooseDatabase share the same
// object.
DatabaseChoiceHook& hook() {
    static DatabaseChoiceHook h;
    return h;
}

} // namespace

// Replaces the one hook of the whole process; it stays in force until the next call.
void setDatabaseChoiceHook(DatabaseChoiceHook h) {
    hook() = std::move(h);
}

bool chooseDatabase(const QString& programDir, QString& databasePath, QWidget* parent,
                    bool* created) {
    // The hook needs a bool to write to, but created may be null, so the answer goes through this
    // local first.
    bool madeNew = false;
    if (created) *created = false;
    if (hook()) {
        // The hook writes straight into the caller's databasePath, so it must leave the path alone
        // itself when it returns false.
        const bool chosen = hook()(databasePath, madeNew);
        if (created) *created = madeNew;
        return chosen;
    }
    // The dialog works on its own copy in RutaBase. A rejected dialog returns before the copy
    // back, so the caller's path stays as it was.
    TFormaEleccionBase chooser(programDir, databasePath, parent);
    if (chooser.exec() != QDialog::Accepted) return false;
    databasePath = chooser.RutaBase;
    if (created) *created = chooser.createdNew;
    return true;
}

// With CustomizeWindowHint only the hints listed apply, so the title bar asks for no close button.
// The two default functions capture this and must not be called after the dialog is gone.
TFormaEleccionBase::TFormaEleccionBase(const QString& programDir, const QString& databasePath,
                                       QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      RutaBase(databasePath), m_programDir(programDir) {
    setObjectName(QStringLiteral("FormaEleccionBase"));
    ChooseFile = [this](bool newDatabase) { return chooseWithDialog(newDatabase); };
    AskServerTarget = [this] {
        return QInputDialog::getText(
            this, QStringLiteral("Servidor de base de datos"),
            QStringLiteral("Estación en un servidor PostgreSQL:\n"
                           "postgresql://usuario@servidor:puerto/base?station=NOMBRE\n"
                           "(la contraseña se toma de ~/.pgpass o de PGPASSWORD)"),
            QLineEdit::Normal, QStringLiteral("postgresql://"));
    };
    build();
}

void TFormaEleccionBase::build() {
    setWindowTitle(QStringLiteral("Elección de la base de datos"));

    GroupBox1 = new QGroupBox(QStringLiteral("Abrir y cargar base de datos:"));
    RadioNueva = new QRadioButton(QStringLiteral("Base de datos nueva"));
    RadioNueva->setObjectName(QStringLiteral("RadioNueva"));
    RadioExistente = new QRadioButton(QStringLiteral("Base de datos existente"));
    RadioExistente->setObjectName(QStringLiteral("RadioExistente"));
    // Matches the list, which starts enabled; NewRadioClick is what disables it.
    RadioExistente->setChecked(true);
    Image1 = new QLabel;
    Image1->setPixmap(style()->standardIcon(QStyle::SP_FileIcon).pixmap(24, 24));
    Image2 = new QLabel;
    Image2->setPixmap(style()->standardIcon(QStyle::SP_DialogOpenButton).pixmap(24, 24));
    ListBox1 = new QListWidget;
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListBox1->setMinimumWidth(420);

    // Each radio button and its picture make one row, the picture just after
    // the text and centred on it; a grid spread them to opposite sides.
    auto* group = new QVBoxLayout(GroupBox1);
    // The first element names std::pair and fixes the type of the list; the second is built from
    // bare braces to that same type.
    for (const auto& [radio, picture] : {std::pair{RadioNueva, Image1}, {RadioExistente, Image2}}) {
        auto* row = new QHBoxLayout;
        row->addWidget(radio, 0, Qt::AlignVCenter);
        row->addWidget(picture, 0, Qt::AlignVCenter);
        row->addStretch(1);
        group->addLayout(row);
    }
    group->addWidget(ListBox1);

    BotonAceptar = new QPushButton(QStringLiteral("&Aceptar"));
    BotonAceptar->setObjectName(QStringLiteral("BotonAceptar"));
    BotonAceptar->setDefault(true);
    BotonCancelar = new QPushButton(QStringLiteral("&Cancelar"));
    BotonCancelar->setObjectName(QStringLiteral("BotonCancelar"));
    BotonLimpiar = new QPushButton(QStringLiteral("Limpiar lista"));
    BotonLimpiar->setObjectName(QStringLiteral("BotonLimpiar"));
    BotonLimpiar->setToolTip(
        QStringLiteral("Este botón borra toda la lista de bases. NO BORRA LAS BASES!!!!!"));
    BotonServidor = new QPushButton(QStringLiteral("Servidor..."));
    BotonServidor->setObjectName(QStringLiteral("BotonServidor"));
    BotonServidor->setToolTip(QStringLiteral("Abrir la grabación de una estación en un servidor"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BotonLimpiar);
    buttons->addWidget(BotonServidor);
    buttons->addStretch(1);
    buttons->addWidget(BotonAceptar);
    buttons->addWidget(BotonCancelar);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GroupBox1);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize); // fixed border, sized to its contents

    // clicked is not emitted by setChecked, so code that checks a radio button must also call its
    // handler to bring the list into step.
    connect(RadioNueva, &QRadioButton::clicked, this, &TFormaEleccionBase::NewRadioClick);
    connect(RadioExistente, &QRadioButton::clicked, this, &TFormaEleccionBase::ExistingRadioClick);
    connect(BotonLimpiar, &QPushButton::clicked, this, &TFormaEleccionBase::ClearButtonClick);
    connect(BotonServidor, &QPushButton::clicked, this, &TFormaEleccionBase::BotonServidorClick);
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

// Selecting row 0 makes browsing the default action. With no items the current row stays -1, which
// BotonAceptarClick treats like row 0.
void TFormaEleccionBase::loadList(const QStringList& items) {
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
    // Show events can come more than once; reading the file again would bring back entries the
    // user has just cleared.
    if (m_activated) return;
    m_activated = true;
    loadList(readBasesList(basesListPath(m_programDir)));
}

// The row must go back to 0 because BotonAceptarClick looks at the row before the radio buttons.
// If row 3 stayed current, accepting would open that old database although "Base de datos nueva"
// is checked.
void TFormaEleccionBase::NewRadioClick() {
    ListBox1->setCurrentRow(0);
    ListBox1->setEnabled(false);
}

// The selection is still on row 0 after a visit to the other radio button, so accepting browses
// until a row is picked.
void TFormaEleccionBase::ExistingRadioClick() {
    ListBox1->setEnabled(true);
}

// Clears the list shown; the file changes only with the next accept.
void TFormaEleccionBase::ClearButtonClick() {
    const auto answer =
        showMessage(this, QMessageBox::Question, AttentionTitle,
                    QStringLiteral("¿Está seguro de limpiar la lista de últimos programas?"),
                    QMessageBox::Yes | QMessageBox::No);
    // The browsing entry is put back as the only item, keeping the rule that row 0 means browsing.
    if (answer == QMessageBox::Yes) loadList({MoreFilesEntry});
}

// The result of exec is not used; the path left in ArchivoElegido is the whole answer.
QString TFormaEleccionBase::chooseWithDialog(bool newDatabase) {
    TFormaAbreBases dialog(m_programDir, this);
    dialog.BaseNueva = newDatabase;
    dialog.exec();
    return dialog.ArchivoElegido;
}

// Row 2, for example, takes the text of the third item as the path, without browsing. Row 0, or -1
// for no selection, calls ChooseFile, and the radio button says whether it creates or opens. The
// list is copied first so that the same copy can be extended and then saved.
void TFormaEleccionBase::BotonAceptarClick() {
    const int row = ListBox1->currentRow();
    QStringList list = items();
    if (row > 0) {
        // A path that no longer exists fails later, when it is opened.
        RutaBase = ListBox1->item(row)->text();
    } else {
        RutaBase = ChooseFile ? ChooseFile(RadioNueva->isChecked()) : QString();
        // The dialog leaves no path when the copy of the template failed.
        createdNew = RadioNueva->isChecked() && !RutaBase.isEmpty();
        if (addRecent(list, RutaBase)) ListBox1->addItem(RutaBase);
    }
    acceptChoice(list);
}

// A station on a server: the address is checked here, so a typing mistake
// is told at once and the chooser stays open; the server is reached when
// the choice is opened.
void TFormaEleccionBase::BotonServidorClick() {
    const QString text = AskServerTarget ? AskServerTarget().trimmed() : QString();
    // The question comes prefilled with the bare scheme, so confirming it untouched counts as a
    // cancel.
    if (text.isEmpty() || text == QStringLiteral("postgresql://")) return;
    try {
        // When parse throws, the assignment never happens and RutaBase keeps its earlier value.
        // The duplicate test below compares the text given back by the target, not what was typed.
        RutaBase = DatabaseTarget::parse(text).text();
    } catch (const TDatabaseError& e) {
        showMessage(this, QMessageBox::Warning, AttentionTitle, e.text());
        return;
    }
    // Kept in the list like a database in the data folder (addRecent keeps
    // only those), so the office PC finds the stations it opened before.
    QStringList list = items();
    if (!list.contains(RutaBase)) {
        list << RutaBase;
        ListBox1->addItem(RutaBase);
    }
    acceptChoice(list);
}

// A list that cannot be written costs only a warning: the choice still stands and the dialog
// closes. RutaBase must be set before this call, since accept ends exec and chooseDatabase then
// reads it. The list includes the browsing entry of row 0, which is therefore saved too.
void TFormaEleccionBase::acceptChoice(QStringList list) {
    const QString file = basesListPath(m_programDir);
    if (!writeBasesList(file, list)) {
        showMessage(this, QMessageBox::Warning, AttentionTitle,
                    QStringLiteral("No se pudo guardar la lista de bases: ") +
                        QDir::toNativeSeparators(file));
    }
    accept();
}

// The first press of the double click has already made the row current, so accepting acts on the
// item clicked; on row 0 it browses.
void TFormaEleccionBase::ListBox1DblClick() {
    BotonAceptarClick();
}

void TFormaEleccionBase::BotonCancelarClick() {
    reject();
}
