#pragma once
// TInputBoxForm: the small dialog that asks the open-or-create dialog for the
// name of a new folder. Its box is a keyboard edit box with the on-screen
// keyboard switched off, so a touch panel types with its own keyboard.

#include <QDialog>
#include <QString>

#include <optional>

class QLabel;
class QPushButton;
class TEditKbr;

class TInputBoxForm : public QDialog {
    Q_OBJECT
public:
    TInputBoxForm(const QString& caption, const QString& prompt, QWidget* parent = nullptr);

    // ---- controls ----
    QLabel* Label1 = nullptr;
    TEditKbr* Edit1 = nullptr;
    QPushButton* BotonAceptar = nullptr;
    QPushButton* BotonCancelar = nullptr;

    // Shows the dialog modally (or asks the input-box hook installed for tests);
    // the text typed, or nothing when it was cancelled.
    static std::optional<QString> ask(QWidget* parent, const QString& caption,
                                      const QString& prompt);
};
