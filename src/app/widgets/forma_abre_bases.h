#pragma once
// TFormaAbreBases: the dialog that browses folders to open an existing
// database or to create a new one as a copy of the template. The caller sets
// BaseNueva, shows it modally and reads ArchivoElegido (empty: cancelled or
// nothing created).

#include <QDateTime>
#include <QDialog>
#include <QString>

#include <functional>

class QFileSystemModel;
class QGroupBox;
class QLineEdit;
class QListView;
class QModelIndex;
class QPushButton;
class QSplitter;
class QToolButton;
class QTreeView;

class TFormaAbreBases : public QDialog {
    Q_OBJECT
public:
    explicit TFormaAbreBases(const QString& programDir, QWidget* parent = nullptr);

    bool BaseNueva = false;   // true: create a new database; false: open an existing one
    bool PuedeCerrar = false; // whether the dialog may close now
    QString ArchivoElegido;   // the path the dialog returns
    QString TemplatePath;     // the template a new database is copied from
    // The local time a replaced database's backup is named after. Tests replace it.
    std::function<QDateTime()> Now = [] { return QDateTime::currentDateTime(); };

    // ---- controls ----
    QGroupBox* FoldersGroupBox = nullptr; // "Carpetas disponibles:"
    QTreeView* RzDirectoryTree1 = nullptr;
    QSplitter* Splitter1 = nullptr;
    QGroupBox* DatabasesGroupBox = nullptr; // "Bases disponibles:"
    QLineEdit* Edit1 = nullptr;
    QToolButton* NewFolderButton = nullptr; // hint "Crea un carpeta nueva"
    QListView* RzFileListBox1 = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QLineEdit* NombreBase = nullptr;
    QPushButton* BotonAceptar = nullptr;
    QPushButton* BotonCancelar = nullptr;

    // The folder selected in the tree, and the file selected in the list (full path).
    QString selectedFolder() const;
    QString selectedFile() const;
    // Selects a folder in the tree (and so in the file list and Edit1), expands
    // it and keeps it scrolled into view while the tree loads its ancestors.
    void selectFolder(const QString& path);
    // The tree's model, for tests that wait until a folder is loaded.
    QFileSystemModel* folderModel() const { return m_dirs; }
    // Selects a file of the list by name; false when the list does not show it.
    bool selectFile(const QString& fileName);
    // The file list's model, for tests that wait until a folder is listed.
    QFileSystemModel* fileModel() const { return m_files; }

public Q_SLOTS:
    void FormActivate();
    void RzDirectoryTree1Click();
    void RzFileListBox1Click();
    void RzFileListBox1DblClick();
    void BotonAceptarClick();
    void BotonCancelarClick();
    // The folder-creation step, run by the "Crea un carpeta nueva" button.
    void CreateFolder();
    void AbrirBase();

    void reject() override; // Escape: as "&Cancelar"

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void build();
    void folderChanged(const QModelIndex& current);
    void queueReveal();
    void revealFolder();
    void stopRevealing();

    QString m_programDir;
    QFileSystemModel* m_dirs = nullptr;
    QFileSystemModel* m_files = nullptr;
    bool m_activated = false;
    // The folder kept selected and in view while the model lists folders;
    // empty once the user moves in the tree.
    QString m_revealTarget;
    bool m_revealQueued = false;
    bool m_revealing = false; // the tree's signals come from revealFolder
};
