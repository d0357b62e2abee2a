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
    // rutaBase: the path in use; left unchanged unless a database is chosen.
    TFormaEleccionBase(const QString& programDir, const QString& rutaBase,
                       QWidget* parent = nullptr);

    QString RutaBase;

    // Browses for a database: shows TFormaAbreBases with BaseNueva set as
    // given and returns its ArchivoElegido. Tests replace it.
    std::function<QString(bool baseNueva)> ElegirArchivo;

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

    // The items of the list as shown.
    QStringList items() const;

public Q_SLOTS:
    void FormActivate();
    void RadioNuevaClick();
    void RadioExistenteClick();
    void BotonLimpiarClick();
    void BotonAceptarClick();
    void BotonCancelarClick();
    void ListBox1DblClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void construir();
    void cargarLista(const QStringList& items);
    QString elegirConDialogo(bool baseNueva);

    QString m_programDir;
    bool m_activado = false;
};

// Shows the chooser modally (or asks the hook installed for tests). Returns
// false when "&Cancelar" was pressed; otherwise rutaBase holds the choice.
bool elegirBaseDeDatos(const QString& programDir, QString& rutaBase, QWidget* parent);

using EleccionBaseHook = std::function<bool(QString& rutaBase)>;
// An empty hook restores the real chooser.
void setEleccionBaseHook(EleccionBaseHook hook);
