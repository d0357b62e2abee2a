#pragma once
// TFormaEleccionBase: the database chooser shown at start-up and by "Cargar
// base". It offers the databases used before ("Bases.lst") and, through its
// first item "<Mas archivos>", the dialog that opens or creates one. On
// accept it leaves the chosen path in RutaBase; "&Cancelar" rejects, and the
// caller ends the program.

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>

class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;

class TFormaEleccionBase : public QDialog {
    Q_OBJECT
public:
    // databasePath: the path in use; left unchanged unless a database is chosen.
    TFormaEleccionBase(const QString& programDir, const QString& databasePath,
                       QWidget* parent = nullptr);

    QString RutaBase;
    // The choice is a new database, just copied from the template.
    bool createdNew = false;

    // Browses for a database: shows TFormaAbreBases with BaseNueva set as
    // given and returns its ArchivoElegido. Tests replace it.
    std::function<QString(bool newDatabase)> ChooseFile;
    // Asks for a station on a server (postgresql://...); empty when
    // cancelled. Tests replace it.
    std::function<QString()> AskServerTarget;

    // ---- controls ----
    QGroupBox* GroupBox1 = nullptr;
    QRadioButton* RadioNueva = nullptr;
    QRadioButton* RadioExistente = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* Image2 = nullptr;
    QListWidget* ListBox1 = nullptr;
    QPushButton* BotonAceptar = nullptr;
    QPushButton* BotonCancelar = nullptr;
    QPushButton* BotonLimpiar = nullptr;
    QPushButton* BotonServidor = nullptr;

    // The items of the list as shown.
    QStringList items() const;

public Q_SLOTS:
    void FormActivate();
    void NewRadioClick();
    void ExistingRadioClick();
    void ClearButtonClick();
    void BotonAceptarClick();
    void BotonCancelarClick();
    void ListBox1DblClick();
    void BotonServidorClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build();
    void loadList(const QStringList& items);
    QString chooseWithDialog(bool newDatabase);
    void acceptChoice(QStringList list);

    QString m_programDir;
    bool m_activated = false;
};

// Shows the chooser modally (or asks the hook installed for tests). Returns
// false when "&Cancelar" was pressed; otherwise databasePath holds the choice,
// and *created (when given) says whether it is a database just made from the template.
bool chooseDatabase(const QString& programDir, QString& databasePath, QWidget* parent,
                    bool* created = nullptr);

using DatabaseChoiceHook = std::function<bool(QString& databasePath, bool& created)>;
// An empty hook restores the real chooser.
void setDatabaseChoiceHook(DatabaseChoiceHook hook);
