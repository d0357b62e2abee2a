#pragma once
// TNiveldeacceso1: the "Nivel de Acceso" dialog. The operator picks a level
// and types its password; the dialog also changes a level's password. The
// rules (which level, whether a password opens it, the pause after repeated
// wrong passwords) are AccessGate's; this window only shows them.
//
// Created once at start-up and reused: it keeps its last choice, and its
// password box is emptied every time it closes, so no typed password stays.

#include "config/access_gate.h"
#include "instruments/instrument_model.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;
class TEditKbr;

class TNiveldeacceso1 : public QDialog {
    Q_OBJECT
public:
    explicit TNiveldeacceso1(InstrumentModel& model, QWidget* parent = nullptr,
                             AccessGate::Clock clock = {});

    // The rules this dialog applies (tests move its clock, lower its work factor).
    AccessGate& gate() { return m_gate; }

    // ---- controls ----
    QLabel* Label1 = nullptr; // "Nivel:"
    QComboBox* ComboBox1 = nullptr;
    QLabel* Label2 = nullptr; // "Contraseña:"
    TEditKbr* Edit1 = nullptr;
    QPushButton* Button1 = nullptr; // "Cambiar contraseña"
    QPushButton* BitBtn2 = nullptr; // OK
    QPushButton* BitBtn1 = nullptr; // cancel

public Q_SLOTS:
    // OK: the chosen level when its password matches, else a message; closes
    // in every case.
    void BitBtn2Click();
    // Changes the chosen level's password once the current one is typed.
    void Button1Click();
    // A new choice: the box is emptied, and shown with "Cambiar contraseña"
    // only for the levels that have a password.
    void ComboBox1Change();

Q_SIGNALS:
    // For the journal, never with the password: a try refused (wrong
    // password, or one made during the pause) and a password changed, each
    // naming the level chosen ("Avanzado", "Ingenieria").
    void passwordRefused(const QString& level);
    void passwordChanged(const QString& level);

protected:
    // Every way of closing (OK, cancel, Escape, the close box) comes here.
    void done(int result) override;
    // The dialog stays centred on its parent (or the screen) when the
    // password rows come and go, rather than growing right and down.
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Shows the refusal of a try: a wrong password or the pause.
    void refuse(AccessGate::Outcome outcome, const QString& wrongText);
    void centre();
    // Asks for the new password with a masked box; nothing when cancelled.
    std::optional<QString> askNewPassword(const QString& title);

    InstrumentModel& m_model;
    AccessGate m_gate;
};
