#pragma once
// TFormaElegir: chooses the type of a new instrument ("Controlador" or
// "Programmer"). Created for each use and freed after it.

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QPushButton;
class TInstForm;

class TFormaElegir : public QDialog {
    Q_OBJECT
public:
    explicit TFormaElegir(TInstForm& instForm, QWidget* parent = nullptr);

    QGroupBox* GroupBox1 = nullptr;
    QCheckBox* Controlador = nullptr;
    QCheckBox* Programador = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;

public Q_SLOTS:
    // Either check box clears the other one.
    void ProgramadorClick(QCheckBox* clicked);
    void BitBtn1Click();

private:
    TInstForm& m_instForm;
};
