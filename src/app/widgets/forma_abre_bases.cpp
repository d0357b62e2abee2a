/*
 * Lets the user browse folders and ends with a path in ArchivoElegido, either a picked *.mdb file
 * or a fresh copy of the template. The folder tree drives the rest: a change of its current item
 * re-roots the file list and rewrites Edit1, and the accept step reads the folder and file back
 * from the two views. AbrirBase does the checks and the disk work and records in PuedeCerrar
 * whether the dialog may go away; the accept button and closeEvent obey that flag. BaseNueva must
 * be set before the first showing, because FormActivate sets up the form only once.
 */
#include "app/widgets/forma_abre_bases.h"

#include "app/widgets/input_box_form.h"
#include "gui/message_box.h"
#include "storage/bases_list.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {} // namespace

// The window flags give a title bar without a close button. TemplatePath is built from the
// parameter, not from m_programDir, because m_programDir is declared later in the class and is not
// yet initialised at that point.
TFormaAbreBases::TFormaAbreBases(const QString& programDir, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      TemplatePath(templatePath(programDir)), m_programDir(programDir) {
    setObjectName(QStringLiteral("FormaAbreBases"));
    build();
}

void TFormaAbreBases::build() {
    // Two models are needed because a QFileSystemModel has one filter and one root path: this one
    // stays rooted at the top and lists folders, while m_files lists files and is re-rooted by
    // folderChanged at each change of folder.
    m_dirs = new QFileSystemModel(this);
    m_dirs->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    m_dirs->setRootPath(QDir::rootPath());
    m_files = new QFileSystemModel(this);
    m_files->setFilter(QDir::Files | QDir::NoDotAndDotDot);
    m_files->setNameFilters({QStringLiteral("*.mdb")});
    m_files->setNameFilterDisables(false); // other files are not listed at all

    FoldersGroupBox = new QGroupBox(QStringLiteral("Carpetas disponibles:"));
    RzDirectoryTree1 = new QTreeView;
    RzDirectoryTree1->setObjectName(QStringLiteral("RzDirectoryTree1"));
    RzDirectoryTree1->setModel(m_dirs);
    // Column 0 holds the name and stays; the size, type and date columns after it are hidden.
    for (int column = 1; column < m_dirs->columnCount(); ++column)
        RzDirectoryTree1->hideColumn(column);
    RzDirectoryTree1->header()->hide();
    auto* left = new QVBoxLayout(FoldersGroupBox);
    left->addWidget(RzDirectoryTree1);

    DatabasesGroupBox = new QGroupBox(QStringLiteral("Bases disponibles:"));
    Edit1 = new QLineEdit;
    Edit1->setObjectName(QStringLiteral("Edit1"));
    // Read-only because the text mirrors the tree, and selectedFolder falls back on it when the
    // tree has no current item.
    Edit1->setReadOnly(true);
    NewFolderButton = new QToolButton;
    NewFolderButton->setObjectName(QStringLiteral("BotonCarpetaNueva"));
    NewFolderButton->setIcon(style()->standardIcon(QStyle::SP_FileDialogNewFolder));
    NewFolderButton->setToolTip(QStringLiteral("Crea un carpeta nueva"));
    RzFileListBox1 = new QListView;
    RzFileListBox1->setObjectName(QStringLiteral("RzFileListBox1"));
    RzFileListBox1->setModel(m_files);
    RzFileListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    auto* tools = new QHBoxLayout;
    tools->addWidget(Edit1, 1);
    tools->addWidget(NewFolderButton);
    auto* right = new QVBoxLayout(DatabasesGroupBox);
    right->addLayout(tools);
    right->addWidget(RzFileListBox1);

    Splitter1 = new QSplitter(Qt::Horizontal);
    Splitter1->addWidget(FoldersGroupBox);
    Splitter1->addWidget(DatabasesGroupBox);

    GroupBox2 = new QGroupBox(QStringLiteral("Nombre de la base de datos:"));
    NombreBase = new QLineEdit;
    NombreBase->setObjectName(QStringLiteral("NombreBase"));
    auto* name = new QHBoxLayout(GroupBox2);
    name->addWidget(NombreBase);

    BotonAceptar = new QPushButton(QStringLiteral("&Aceptar"));
    BotonAceptar->setObjectName(QStringLiteral("BotonAceptar"));
    BotonAceptar->setDefault(true);
    BotonCancelar = new QPushButton(QStringLiteral("&Cancelar"));
    BotonCancelar->setObjectName(QStringLiteral("BotonCancelar"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BotonAceptar);
    buttons->addWidget(BotonCancelar);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Splitter1, 1);
    layout->addWidget(GroupBox2);
    layout->addLayout(buttons);
    resize(640, 420);

    // Each of these signals can mean that rows above the wanted folder have moved, so all three
    // ask for another reveal.
    connect(m_dirs, &QFileSystemModel::rowsInserted, this, &TFormaAbreBases::queueReveal);
    connect(m_dirs, &QFileSystemModel::layoutChanged, this, &TFormaAbreBases::queueReveal);
    connect(m_dirs, &QFileSystemModel::directoryLoaded, this, &TFormaAbreBases::queueReveal);
    // Whatever the user does in the tree ends the reveal: it must not pull the
    // view back from where the user took it.
    connect(RzDirectoryTree1, &QTreeView::expanded, this, &TFormaAbreBases::stopRevealing);
    // The scroll bar's actionTriggered comes from user scrolling and not from setValue, so the
    // scrollTo in revealFolder does not end its own reveal.
    connect(RzDirectoryTree1, &QTreeView::collapsed, this, &TFormaAbreBases::stopRevealing);
    connect(RzDirectoryTree1->verticalScrollBar(), &QScrollBar::actionTriggered, this,
            &TFormaAbreBases::stopRevealing);
    // The selection model must be fetched after setModel, which installs a new one. During a
    // reveal stopRevealing does nothing but folderChanged still runs, so the file list also
    // follows a folder selected by the program.
    connect(RzDirectoryTree1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                stopRevealing();
                folderChanged(current);
            });
    connect(RzDirectoryTree1, &QTreeView::clicked, this, &TFormaAbreBases::RzDirectoryTree1Click);
    connect(RzFileListBox1, &QListView::clicked, this, &TFormaAbreBases::RzFileListBox1Click);
    connect(RzFileListBox1, &QListView::doubleClicked, this,
            &TFormaAbreBases::RzFileListBox1DblClick);
    connect(NewFolderButton, &QToolButton::clicked, this, &TFormaAbreBases::CreateFolder);
    connect(BotonAceptar, &QPushButton::clicked, this, &TFormaAbreBases::BotonAceptarClick);
    connect(BotonCancelar, &QPushButton::clicked, this, &TFormaAbreBases::BotonCancelarClick);
}

// ---------------------------------------------------------------- folders and files

QString TFormaAbreBases::selectedFolder() const {
    const QModelIndex current = RzDirectoryTree1->currentIndex();
    return current.isValid() ? m_dirs->filePath(current) : Edit1->text();
}

// Gives a full path, or an empty string when nothing is selected. It depends on the list's
// selection and not on NombreBase, so typing a name does not change it.
QString TFormaAbreBases::selectedFile() const {
    const QModelIndexList selected = RzFileListBox1->selectionModel()->selectedIndexes();
    return selected.isEmpty() ? QString() : m_files->filePath(selected.first());
}

// The model lists folders on a thread of its own: a scroll made before the
// folders on the way are listed is undone when their other entries arrive and
// are sorted above it. So the folders on the way are fetched, and the folder
// is selected and scrolled to again whenever the model adds or sorts rows,
// until the user moves in the tree.
void TFormaAbreBases::selectFolder(const QString& path) {
    // A path the model cannot find gives an invalid index; the tree then keeps its current item
    // and no reveal is started.
    const QModelIndex target = m_dirs->index(QDir(path).absolutePath());
    if (!target.isValid()) return;
    m_revealTarget = m_dirs->filePath(target);
    // Walks from the folder up to the top. For C:/a/b it asks for the contents of b, then a, then
    // C:; levels already listed have nothing to fetch and are skipped.
    for (QModelIndex index = target; index.isValid(); index = index.parent()) {
        if (m_dirs->canFetchMore(index)) m_dirs->fetchMore(index);
    }
    revealFolder();
}

// Rows come in batches: one reveal after the model's own delayed sort.
void TFormaAbreBases::queueReveal() {
    // A burst of signals leads to one reveal: the first sets m_revealQueued and the rest return
    // here until the timer has fired.
    if (m_revealTarget.isEmpty() || m_revealQueued) return;
    m_revealQueued = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the reveal, so that rows which arrive because of it can queue the next
        // one.
        m_revealQueued = false;
        revealFolder();
    });
}

void TFormaAbreBases::revealFolder() {
    if (m_revealTarget.isEmpty()) return;
    const QModelIndex index = m_dirs->index(m_revealTarget);
    if (!index.isValid()) return;
    // setCurrentIndex and expand emit the same signals as a user's action, and these reach
    // stopRevealing at once. The flag makes it ignore them; without it the first reveal would
    // clear its own target and later batches of rows would push the folder out of view.
    m_revealing = true;
    if (RzDirectoryTree1->currentIndex() != index) RzDirectoryTree1->setCurrentIndex(index);
    RzDirectoryTree1->expand(index);
    // Centred, so that the folder's own subfolders show below it.
    RzDirectoryTree1->scrollTo(index, QAbstractItemView::PositionAtCenter);
    m_revealing = false;
}

void TFormaAbreBases::stopRevealing() {
    if (!m_revealing) m_revealTarget.clear();
}

bool TFormaAbreBases::selectFile(const QString& fileName) {
    const QModelIndex index = m_files->index(QDir(selectedFolder()).filePath(fileName));
    // The parent test accepts only a direct entry of the folder on show; a name such as sub/x.mdb
    // leads to another parent and gives false.
    if (!index.isValid() || index.parent() != RzFileListBox1->rootIndex()) return false;
    RzFileListBox1->setCurrentIndex(index);
    return true;
}

// The file list always shows the tree's selected folder.
void TFormaAbreBases::folderChanged(const QModelIndex& current) {
    const QString path = m_dirs->filePath(current);
    Edit1->setText(QDir::toNativeSeparators(path));
    // setRootPath makes the model load and watch the folder and returns its index, which the view
    // needs as its root.
    RzFileListBox1->setRootIndex(m_files->setRootPath(path));
    // Without this selectedFile could still return a file of the folder just left. The text in
    // NombreBase is kept, so a typed name survives a change of folder.
    RzFileListBox1->clearSelection();
}

void TFormaAbreBases::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormActivate();
}

void TFormaAbreBases::FormActivate() {
    // Runs at the first showing only; a later showing of the same object keeps the title, the mode
    // and the folder the user was in.
    if (m_activated) return;
    m_activated = true;
    if (BaseNueva) {
        setWindowTitle(QStringLiteral("Cargar base de datos nueva"));
        GroupBox2->setVisible(true);
    } else {
        setWindowTitle(QStringLiteral("Abrir base de daros existente"));
        // An existing database is taken from the list and not from a typed name, so the name box
        // is hidden.
        GroupBox2->setVisible(false);
    }
    const QString dataFolder = dataFolderPath(m_programDir);
    // Starts in the data folder when it exists as a folder, otherwise in the program's own.
    selectFolder(QFileInfo(dataFolder).isDir() ? dataFolder : m_programDir);
    Edit1->setText(QDir::toNativeSeparators(selectedFolder()));
}

void TFormaAbreBases::RzDirectoryTree1Click() {
    // Clicking the folder that is already current emits no currentChanged, so the reveal has to be
    // ended here too.
    stopRevealing();
    Edit1->setText(QDir::toNativeSeparators(selectedFolder()));
}

void TFormaAbreBases::RzFileListBox1Click() {
    const QString file = selectedFile();
    // Only the file name goes in the box; AbrirBase passes the folder to newDatabaseName
    // separately.
    if (!file.isEmpty()) NombreBase->setText(QFileInfo(file).fileName());
}

// Fills the name and runs the accept checks; the dialog stays open.
void TFormaAbreBases::RzFileListBox1DblClick() {
    RzFileListBox1Click();
    AbrirBase();
}

// ---------------------------------------------------------------- new folder

void TFormaAbreBases::CreateFolder() {
    const std::optional<QString> answer =
        TInputBoxForm::ask(this, QStringLiteral("Crear carpeta"), QStringLiteral("Con nombre:"));
    // No answer, or one of blanks only, ends quietly. Otherwise the outer blanks are dropped, so "
    // Datos " creates "Datos".
    if (!answer || answer->trimmed().isEmpty()) return;
    const QString name = answer->trimmed();
    const QString path = QDir(selectedFolder()).filePath(name);
    // One level inside the selected folder: a name is never a path.
    const bool valid = !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
                       name != QStringLiteral(".") && name != QStringLiteral("..");
    // The name is tested first, so mkdir never sees an invalid one. mkdir also returns false for a
    // folder that already exists, which therefore gives the same message.
    if (!valid || !QDir(selectedFolder()).mkdir(name)) {
        showMessage(this, QMessageBox::Critical, ErrorTitle,
                    QStringLiteral("No se pudo crear la carpeta: ") +
                        QDir::toNativeSeparators(path));
        return;
    }
    Edit1->setToolTip(QDir::toNativeSeparators(path));
    const QModelIndex parent = RzDirectoryTree1->currentIndex();
    // The selection stays on the parent; expanding it lets the new folder show as a child once the
    // model has picked it up.
    RzDirectoryTree1->expand(parent);
}

// ---------------------------------------------------------------- accept and cancel

void TFormaAbreBases::AbrirBase() {
    // Opening relies on the list's selection alone. The file is tested on disk again because the
    // listing can lag behind it; on failure PuedeCerrar becomes false and the dialog stays.
    if (!BaseNueva) {
        const QString file = selectedFile();
        if (!file.isEmpty() && QFileInfo(file).isFile()) {
            PuedeCerrar = true;
            ArchivoElegido = file;
        } else {
            showMessage(this, QMessageBox::Critical, ErrorTitle,
                        QStringLiteral("El archivo no existe."),
                        QMessageBox::Yes | QMessageBox::No);
            PuedeCerrar = false;
        }
        return;
    }

    // Set before the checks, so the path can be filled in while the dialog stays open, for
    // instance after a No below. It counts as a result only once PuedeCerrar is true.
    ArchivoElegido = newDatabaseName(selectedFolder(), NombreBase->text());
    const QString shown = QDir::toNativeSeparators(ArchivoElegido);
    const bool replacing = QFileInfo::exists(ArchivoElegido);
    if (replacing) {
        const auto answer = showMessage(this, QMessageBox::Question, AttentionTitle,
                                        QStringLiteral("El archivo: ") + shown +
                                            QStringLiteral(" ya existe. ¿Desea sobre escribirlo?"),
                                        QMessageBox::Yes | QMessageBox::No);
        if (answer != QMessageBox::Yes) {
            PuedeCerrar = false;
            return;
        }
    }

    // The template is checked before anything is moved or copied: a copy of a
    // broken one would only fail later, at open, and stay behind as a stray
    // file, and the old database would have been moved aside for nothing.
    QString reason;
    // An empty result means that the template passed. Any value is the failure itself: it skips
    // both the backup and the copy and goes straight to the switch.
    std::optional<CopyResult> result = templateProblem(TemplatePath, &reason);
    if (!result && replacing) {
        // "Overwrite" keeps the old recording: it is renamed to a dated backup
        // beside it, and only then is its name free for the new database.
        const QString backup = renameToBackup(ArchivoElegido, Now(), &reason);
        if (backup.isEmpty()) {
            showMessage(this, QMessageBox::Critical, ErrorTitle,
                        QStringLiteral("No se pudo apartar la base de datos ") + shown +
                            QStringLiteral(": no se creó la base nueva.\n") + reason);
            ArchivoElegido.clear();
            PuedeCerrar = false;
            return;
        }
        // Shown before the copy, so the user knows where the old database is even if the copy then
        // fails.
        showMessage(this, QMessageBox::Information, AttentionTitle,
                    QStringLiteral("La base de datos anterior se guardó como: ") +
                        QDir::toNativeSeparators(backup));
    }
    if (!result) result = copyTemplate(TemplatePath, ArchivoElegido);
    // Only Copied keeps the path; the other outcomes report and clear it.
    switch (*result) {
    case CopyResult::Copied:
        break;
    case CopyResult::TemplateInvalid:
        showMessage(this, QMessageBox::Critical, ErrorTitle,
                    QStringLiteral("La base modelo no sirve. No se puede crear la base nueva.-\n") +
                        reason);
        ArchivoElegido.clear();
        break;
    case CopyResult::TemplateMissing:
        showMessage(this, QMessageBox::Critical, ErrorTitle,
                    QStringLiteral("No se encuentra la base modelo. No se puede crear la base "
                                   "nueva.-"));
        ArchivoElegido.clear();
        break;
    case CopyResult::Failed:
        showMessage(this, QMessageBox::Critical, ErrorTitle,
                    QStringLiteral("No se pudo crear la base de datos: ") + shown);
        ArchivoElegido.clear();
        break;
    }
    // Reached after a failed copy as well: the dialog then closes with Accepted and an empty path,
    // so a caller has to look at ArchivoElegido and not only at the dialog's result.
    PuedeCerrar = true;
}

void TFormaAbreBases::BotonAceptarClick() {
    // Each way through AbrirBase sets PuedeCerrar, so a value left by an earlier attempt or a
    // double click does not count here.
    AbrirBase();
    if (PuedeCerrar) accept();
}

void TFormaAbreBases::BotonCancelarClick() {
    PuedeCerrar = true;
    ArchivoElegido.clear();
    // Qualified on purpose: the class's own reject calls this method, and a plain reject() here
    // would recurse without end.
    QDialog::reject();
}

void TFormaAbreBases::reject() {
    BotonCancelarClick();
}

// Closing by the system keeps whatever path the last accept check left.
void TFormaAbreBases::closeEvent(QCloseEvent* event) {
    // The base closeEvent is not called, since it would go through reject and clear the path.
    // Until an accept check has passed, PuedeCerrar is false and the request is ignored.
    if (!PuedeCerrar) {
        event->ignore();
        return;
    }
    event->accept();
    done(ArchivoElegido.isEmpty() ? QDialog::Rejected : QDialog::Accepted);
}
