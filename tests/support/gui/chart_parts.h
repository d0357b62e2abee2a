/*
 * Takes one snapshot of a window's controls: the constructor searches the window's child tree by
 * object name and widget type and stores what it finds in public pointers. The window keeps
 * ownership, so the pointers are good only while it and its controls live, and a control created
 * later is not picked up until a new ChartParts is made.
 */
#pragma once
// The controls of a chart window (TGrafForm, TFormaGrafTabCom), found by
// their names: the window keeps them to itself, and a test presses and reads
// them as an operator would. A control the window does not have is null.

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

#include <qcustomplot.h>

struct ChartParts {
    explicit ChartParts(const QWidget& window) {
        // T is deduced from the member passed in, so the declared type is part of the search: a
        // control with the right name but another class leaves the member null.
        const auto find = [&window]<class T>(T*& part, const char* name) {
            part = window.findChild<T*>(QLatin1String(name));
        };
        find(Chart1, "Chart1");
        // Searched by type alone, so it is the first text element found under the plot. Without a
        // plot there is nothing to search, hence the null check.
        ChartTitle = Chart1 ? Chart1->findChild<QCPTextElement*>() : nullptr;
        find(GrupoBarra, "GrupoBarra");
        find(Gauge1, "Gauge1");
        find(BitBtn1, "BitBtn1");
        find(StaticText1, "StaticText1");
        find(GroupBox1, "GroupBox1");
        find(BotonAnterior, "BotonAnterior");
        find(BotonProxima, "BotonProxima");
        find(BotonPrimera, "BotonPrimera");
        find(BotonUltima, "BotonUltima");
        find(dias, "dias");
        find(Tiempo, "Tiempo");
        find(Label2, "Label2");
        find(Label3, "Label3");
        find(Label4, "Label4");
        find(BotonImprimir, "BotonImprimir");
        find(BotonPropiedades, "BotonPropiedades");
        find(Props, "Props");
        // The strings must match the object names letter for letter; a mismatch gives no error,
        // only a null pointer.
        find(BotoZoomMenos, "BotoZoomMenos");
        find(BotonZoomMas, "BotonZoomMas");
        find(BotonZom100, "BotonZom100");
        find(BotonActualizar, "BotonActualizar");
        find(BotonCerrar, "BotonCerrar");
        find(VPuntos, "VPuntos");
        find(CheckCruz, "CheckCruz");
    }
    // Dereferences at once, so window must not be null.
    explicit ChartParts(const QWidget* window) : ChartParts(*window) {}

    QCustomPlot* Chart1 = nullptr;
    QCPTextElement* ChartTitle = nullptr;
    QGroupBox* GrupoBarra = nullptr;
    QProgressBar* Gauge1 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QLabel* StaticText1 = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QPushButton *BotonAnterior = nullptr, *BotonProxima = nullptr, *BotonPrimera = nullptr,
                *BotonUltima = nullptr;
    QLineEdit *dias = nullptr, *Tiempo = nullptr;
    QLabel *Label2 = nullptr, *Label3 = nullptr, *Label4 = nullptr;
    QToolButton *BotonImprimir = nullptr, *BotonPropiedades = nullptr, *Props = nullptr,
                *BotoZoomMenos = nullptr, *BotonZoomMas = nullptr, *BotonZom100 = nullptr,
                *BotonActualizar = nullptr, *BotonCerrar = nullptr;
    QCheckBox *VPuntos = nullptr, *CheckCruz = nullptr;
};
