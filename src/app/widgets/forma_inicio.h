#pragma once
// TFormaInicio: the splash window. Shown for three seconds at start-up (its
// timer on) and from "Acerca de..." until "OK" is pressed (its timer off).

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;
class QTimer;

class TFormaInicio : public QDialog {
    Q_OBJECT
public:
    // The captions of Label1 and Label2.
    inline static const QString MakerName = QStringLiteral("MOVIRA");
    inline static const QString ProductName =
        QStringLiteral("Sistema de adquisición de datos para instrumentos MOVIRA");

    explicit TFormaInicio(QWidget* parent = nullptr);

    QLabel* Image1 = nullptr;
    QLabel* Image2 = nullptr;
    QLabel* Label1 = nullptr; // maker
    QLabel* Label2 = nullptr; // product
    QLabel* Label3 = nullptr; // version
    QPushButton* OkButton = nullptr;
    QTimer* Timer1 = nullptr; // 3000 ms, disabled at creation

public Q_SLOTS:
    void Timer1Timer();
    void OkButtonClick();

protected:
    void showEvent(QShowEvent* event) override;
};
