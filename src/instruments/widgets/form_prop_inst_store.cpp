// Loading the properties dialog from an instrument's records, and reading it
// back: every number field is checked before anything is stored.
#include "instruments/widgets/form_prop_inst.h"

#include "gui/message_box.h"
#include "instruments/instrument_settings.h"
#include "instruments/widgets/tsh1.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>

#include <vector>

namespace {

// Writes plain decimal digits without group separators, the form in which readFields takes the
// text back for checking.
void setNumber(QLineEdit* field, qint32 value) {
    field->setText(QString::number(value));
}

} // namespace

// Turns the dialog to instrument n, which must be a valid index into the model's arrays, as it is
// not checked here. NumeroAparato is set first because FormActivate and readFields find their
// records through it. Title, ID and interval are loaded here and the two advanced records in
// FormActivate, so calling FormActivate alone does not refresh the former.
void TFormPropInst::prepare(int n) {
    NumeroAparato = n;
    const TarrayConfig& c = m_model.ArrayConfig[static_cast<std::size_t>(n)];
    const QString caption =
        QStringLiteral("Propiedades del instrumento: %1(%2)").arg(n).arg(c.Titulo);
    setWindowTitle(caption);
    setToolTip(caption);
    setNumber(ID, c.ID);
    Intervalo->setValue(c.Barrido);
    // Decides which rows are hidden for this type, and with that which number fields readFields
    // will check later.
    arrangeRows(c.Tipo);
    PageControl1->setCurrentWidget(TabSheet1);
    applyAccessLevel(m_model.Config.Nivel);
    FormActivate();
}

// Fills the pages from the model, overwriting whatever was typed and not stored. The interval is
// disabled while the instruments are synchronised, but it keeps its value, and readFields still
// stores it.
void TFormPropInst::FormActivate() {
    collapse();
    const bool synchronised = m_model.Config.Sincronismo;
    Intervalo->setEnabled(!synchronised);
    GroupBox1->setTitle(synchronised ? QStringLiteral("Salvar datos en tabla(Sincronizados)")
                                     : QStringLiteral("Salvar datos en tabla(Desincronizados)"));
    // The live values show only what a read brings, never an earlier
    // instrument's; clearing them is no change of the user's, and leaves
    // nothing to refuse.
    fillValues([this] {
        for (const CatalogueRow& r : m_catalogue) {
            if (r.value) r.value->setText(QStringLiteral("0"));
            if (r.list) r.list->setCurrentIndex(0);
        }
    });
    allowWrite(true);
    Label3->clear();

    const auto i = static_cast<std::size_t>(NumeroAparato);
    const Tavanzadas2& p = m_model.Avanzadas2[i];
    // The catalogue entry holds pointers to members, so p.*d.reg is the register of parameter k in
    // this instrument's record. One loop thus serves all parameters, and a new one needs no line
    // of its own here.
    for (std::size_t k = 0; k < m_catalogue.size(); ++k) {
        const ParameterCatalog::Parameter& d = ParameterCatalog::Parameters[k];
        const CatalogueRow& r = m_catalogue[k];
        setNumber(r.address, p.*d.reg);
        if (r.name) r.name->setText(p.*d.name);
        if (r.decimals) r.decimals->setChecked(p.*d.scaled);
        r.enable->setChecked(p.*d.enabled);
    }

    const TAvanzadas1& a = m_model.Avanzadas1[i];
    // Widgets and record members are paired by hand and their names do not always agree, as with
    // SPointRd and SetPointL. Each pair appears again in readFields; if the two sides differ,
    // opening and storing would move a value into another setting. The rows hidden for a
    // controller are filled as well, so that their names, boxes and colours come back unchanged.
    setNumber(VActual, a.VActual);
    setNumber(SPointRd, a.SetPointL);
    setNumber(ValNProg, a.NProg);
    setNumber(ValNSeg, a.NSeg);
    setNumber(ValTemp, a.Temp);
    setNumber(Pot, a.Potencia);
    setNumber(Val100Pot, a.Val100Pot);
    setNumber(Sens, a.Sensor);
    setNumber(Sens2, a.Sensor2);
    setNumber(A1, a.Alarma1);
    setNumber(Val100A1, a.Val100A1);
    setNumber(A2, a.Alarma2);
    setNumber(ValumbAl2, a.ValumbA2);
    setNumber(A3, a.Alarma3);
    setNumber(ValumbAl3, a.ValumbA3);
    setNumber(A4, a.Alarma4);
    setNumber(ValumbAl4, a.ValumbA4);
    setNumber(FueraRango, a.FueraRango);
    setNumber(FueraRango2, a.FueraRango2);
    CheckVA->setChecked(a.PCheckVA);
    CheckSPRd->setChecked(a.PCheckSPRd);
    CheckNProg->setChecked(a.PCheckNProg);
    CheckNSeg->setChecked(a.PCheckNSeg);
    CheckTemp->setChecked(a.PCheckTemp);
    CheckPOT->setChecked(a.PCheckPOT);
    CheckAL1->setChecked(a.PCheckAl1);
    CheckAL2->setChecked(a.PCheckAl2);
    CheckAL3->setChecked(a.PCheckAl3);
    CheckAL4->setChecked(a.PCheckAl4);
    CRC->setChecked(a.CRC);
    NombreVA->setText(a.NombreVA);
    NombreSP->setText(a.NombreSP);
    NombreProg->setText(a.NombreProg);
    NombreSeg->setText(a.NombreSeg);
    NombreTemp->setText(a.NombreTemp);
    NombrePot->setText(a.NombrePot);
    NombreAl1->setText(a.NombreAl1);
    NombreAL2->setText(a.NombreAl2);
    NombreAl3->setText(a.NombreAl3);
    NombreAl4->setText(a.NombreAl4);
    VaColor->setStoredColor(a.VaColor);
    SpColor->setStoredColor(a.SPcolor);
    ProgColor->setStoredColor(a.Progcolor);
    SegColor->setStoredColor(a.Segcolor);
    TempColor->setStoredColor(a.Tempcolor);
    PotColor->setStoredColor(a.Potcolor);
    A1Color->setStoredColor(a.A1color);
    A2ColorOn->setStoredColor(a.A2colorOn);
    A3ColorOn->setStoredColor(a.A3colorOn);
    A4ColorOn->setStoredColor(a.A4colorOn);
    A2ColorOff->setStoredColor(a.A2colorOff);
    A3ColorOff->setStoredColor(a.A3colorOff);
    A4ColorOff->setStoredColor(a.A4colorOff);

    // Long names show from their beginning in the narrow fields.
    for (QLineEdit* edit : findChildren<QLineEdit*>())
        edit->setCursorPosition(0);
    // Comes last because it depends on the enable boxes and names just loaded. Without it, the
    // transfer page could keep the rows of the previous instrument if it is not entered through a
    // tab change.
    LayOutTransferPage();
}

// Shows a refused field: expands to its page when needed, scrolls it into
// view and selects its text for the correction.
void TFormPropInst::showField(QWidget* field) {
    // The page is found by ancestry, so callers need not know it. A field outside the three pages,
    // in the part that is visible even when collapsed, matches none and gets just the focus.
    for (QWidget* page : {TabSheet1, TabSheet2, TabSheet3}) {
        if (!page->isAncestorOf(field)) continue;
        // The dialog is expanded before the tab is changed and the row scrolled, so that the field
        // ends up in view.
        if (!m_expanded) expand();
        PageControl1->setCurrentWidget(page);
        if (ScrollBox1->isAncestorOf(field)) ScrollBox1->ensureWidgetVisible(field);
    }
    field->setFocus();
    if (auto* edit = qobject_cast<QLineEdit*>(field)) edit->selectAll();
}

// Reads the whole dialog into a copy of the present settings and returns it, or nothing at the
// first number refused. The model is not written here, so a refusal halfway leaves it untouched.
// Starting from the present settings lets skipped fields keep their values.
std::optional<InstrumentSettings> TFormPropInst::readFields() {
    InstrumentSettings s = InstrumentSettings::of(m_model, NumeroAparato);
    TAvanzadas1& a = s.Avanzadas1;
    Tavanzadas2& p = s.Avanzadas2;
    // The number table writes through qint32 pointers, while the stored ID is narrower. The value
    // is held here and narrowed after its range has been checked.
    qint32 id = s.ID;

    // Joins a field to its destination, its name for the error message and its inclusive limits.
    // The targets point into the local copy, so the table must not outlive this call.
    struct Number {
        NumberEdit* field;
        qint32* target;
        QString name;
        qint32 min, max;
    };
    const QString reg = QStringLiteral("%1 - registro");
    // Drops the colon from the row's label: "Display 1:" becomes "Display 1", and the message
    // speaks of "Display 1 - registro".
    const auto rowName = [](const Avanzadas1Row& r) {
        QString t = r.label->text();
        if (t.endsWith(QLatin1Char(':'))) t.chop(1);
        return t;
    };
    const auto regField = [&](std::size_t row, NumberEdit* f, qint32* target) {
        return Number{f, target, reg.arg(rowName(m_rows[row])), RegisterNumberMin,
                      RegisterNumberMax};
    };
    // Full-scale values and thresholds are compared with readings and are not register numbers,
    // hence the separate limits.
    const auto valueField = [&](std::size_t row, NumberEdit* f, qint32* target,
                                const QString& what) {
        return Number{f, target, rowName(m_rows[row]) + QStringLiteral(" - ") + what, ReadingMin,
                      ReadingMax};
    };
    const QString decimals = QStringLiteral("%1 - decimales");
    const QString limits = QStringLiteral("%1 - límites del sensor");
    // The order is that of checking: ID first, then the rows from top to bottom, then the
    // catalogue. With several wrong entries, the user is led to the first of them.
    std::vector<Number> numbers{
        {ID, &id, QStringLiteral("ID"), AddressMin, AddressMax},
        regField(0, VActual, &a.VActual),
        {Sens, &a.Sensor, decimals.arg(rowName(m_rows[0])), RegisterNumberMin, RegisterNumberMax},
        {FueraRango, &a.FueraRango, limits.arg(rowName(m_rows[0])), RegisterNumberMin,
         RegisterNumberMax},
        regField(1, SPointRd, &a.SetPointL),
        {Sens2, &a.Sensor2, decimals.arg(rowName(m_rows[1])), RegisterNumberMin, RegisterNumberMax},
        {FueraRango2, &a.FueraRango2, limits.arg(rowName(m_rows[1])), RegisterNumberMin,
         RegisterNumberMax},
        regField(2, ValNProg, &a.NProg),
        regField(3, ValNSeg, &a.NSeg),
        regField(4, ValTemp, &a.Temp),
        regField(5, Pot, &a.Potencia),
        valueField(5, Val100Pot, &a.Val100Pot, QStringLiteral("valor de 100%")),
        regField(6, A1, &a.Alarma1),
        valueField(6, Val100A1, &a.Val100A1, QStringLiteral("valor de 100%")),
        regField(7, A2, &a.Alarma2),
        valueField(7, ValumbAl2, &a.ValumbA2, QStringLiteral("umbral")),
        regField(8, A3, &a.Alarma3),
        valueField(8, ValumbAl3, &a.ValumbA3, QStringLiteral("umbral")),
        regField(9, A4, &a.Alarma4),
        valueField(9, ValumbAl4, &a.ValumbA4, QStringLiteral("umbral")),
    };
    for (std::size_t k = 0; k < m_catalogue.size(); ++k)
        numbers.push_back({m_catalogue[k].address, &(p.*ParameterCatalog::Parameters[k].reg),
                           m_catalogue[k].parameter + QStringLiteral(" - dirección"),
                           RegisterNumberMin, RegisterNumberMax});

    // The hidden test looks at the field's own state, not at whether it can be seen. Fields on a
    // tab that is not current, or in a collapsed dialog, do not count as hidden and are still
    // checked.
    for (const Number& n : numbers) {
        // The rows a controller has not keep what they hold.
        if (n.field->isHidden()) continue;
        const IntegerField r = readIntegerField(n.name, n.field->text(), n.min, n.max);
        // The message is shown first and the field selected after it, so that the focus stays
        // there for the correction when the message closes.
        if (!r.Value) {
            showMessage(this, QMessageBox::Critical, ErrorTitle, r.Error);
            showField(n.field);
            return std::nullopt;
        }
        *n.target = *r.Value;
    }
    // The narrowing comes after the loop, when the ID has passed its limits.
    s.ID = static_cast<quint8>(id);
    s.Barrido = static_cast<quint16>(Intervalo->value());

    // Boxes, names and colours have no format to refuse, so they are read once the numbers are
    // accepted. For the rows a controller hides, this gives back what FormActivate loaded.
    a.PCheckVA = CheckVA->isChecked();
    a.PCheckSPRd = CheckSPRd->isChecked();
    a.PCheckNProg = CheckNProg->isChecked();
    a.PCheckNSeg = CheckNSeg->isChecked();
    a.PCheckTemp = CheckTemp->isChecked();
    a.PCheckPOT = CheckPOT->isChecked();
    a.PCheckAl1 = CheckAL1->isChecked();
    a.PCheckAl2 = CheckAL2->isChecked();
    a.PCheckAl3 = CheckAL3->isChecked();
    a.PCheckAl4 = CheckAL4->isChecked();
    a.CRC = CRC->isChecked();
    a.NombreVA = NombreVA->text();
    a.NombreSP = NombreSP->text();
    a.NombreProg = NombreProg->text();
    a.NombreSeg = NombreSeg->text();
    a.NombreTemp = NombreTemp->text();
    a.NombrePot = NombrePot->text();
    a.NombreAl1 = NombreAl1->text();
    a.NombreAl2 = NombreAL2->text();
    a.NombreAl3 = NombreAl3->text();
    a.NombreAl4 = NombreAl4->text();
    a.VaColor = VaColor->storedColor();
    a.SPcolor = SpColor->storedColor();
    a.Progcolor = ProgColor->storedColor();
    a.Segcolor = SegColor->storedColor();
    a.Tempcolor = TempColor->storedColor();
    a.Potcolor = PotColor->storedColor();
    a.A1color = A1Color->storedColor();
    a.A2colorOn = A2ColorOn->storedColor();
    a.A3colorOn = A3ColorOn->storedColor();
    a.A4colorOn = A4ColorOn->storedColor();
    a.A2colorOff = A2ColorOff->storedColor();
    a.A3colorOff = A3ColorOff->storedColor();
    a.A4colorOff = A4ColorOff->storedColor();

    // The reverse of the loop in FormActivate; the registers are already in place from the number
    // table. A parameter without a name field or decimals box keeps those two members as they were
    // in the copy.
    for (std::size_t k = 0; k < m_catalogue.size(); ++k) {
        const ParameterCatalog::Parameter& d = ParameterCatalog::Parameters[k];
        const CatalogueRow& r = m_catalogue[k];
        if (r.name) p.*d.name = r.name->text();
        if (r.decimals) p.*d.scaled = r.decimals->isChecked();
        p.*d.enabled = r.enable->isChecked();
    }
    return s;
}

// Checks first and writes afterwards, in one step for the whole set. On false the user has already
// seen the message and the field is selected, so the caller should leave the dialog open. The live
// values of the third page are not part of what is stored.
bool TFormPropInst::store() {
    const std::optional<InstrumentSettings> s = readFields();
    if (!s) return false;
    s->storeInto(m_model, NumeroAparato);
    return true;
}
