// The combined table: the chooser's working copy and its rules for values an
// instrument does not read; the columns by value kind, then instrument; cell
// click, filter, order and their button captions; "Borrar Tabla"; new rows;
// and "Exportar CSV" writing what the grid shows.

#include "storage/database.h"
#include "support/gui/message_box_recorder.h"
#include "support/recorded_database.h"
#include "support/test_app_context.h"
#include "support/test_files.h"
#include "tables/paged_table_model.h"
#include "tables/widgets/csv_export_dialog.h"
#include "tables/widgets/forma_elecc_inst.h"
#include "tables/widgets/forma_tabla_comb.h"

#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

// Every test starts with three instruments titled "Horno 1" to "Horno 3" and a fresh copy of the
// template database. Rows are inserted straight into Combinada, so what a window shows can be
// compared with known data.
class TestFormaTablaComb : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Declared after the temporary folder so that it is destroyed first, while the folder holding
    // its database still exists.
    std::unique_ptr<TestAppContext> m_app;

    InstrumentModel& model() { return m_app->model; }
    // A combined row: date, time, then the seven values of each instrument.
    void addRow(const QString& date, const QString& time, const QStringList& values) {
        // Columns and values grow side by side and must keep the same order, because the values
        // are bound by position. The total is 2 + 3 × 7 = 23.
        QStringList columns = {QStringLiteral("Fecha"), QStringLiteral("Hora")};
        // The tests write dates as day/month/year, but the table stores them in ISO form.
        QVariantList bound = {TDatabase::dateToIso(date), time};
        for (int n = 1; n <= 3; ++n) {
            for (int k = 0; k < 7; ++k) {
                // Names such as V_medido(Ins1) contain parentheses, so SQL accepts them only when
                // quoted.
                columns << TDatabase::quotedIdentifier(TDatabase::combinedColumns(n).at(k));
                // The list is flat, seven values per instrument: the set point of instrument 2 is
                // at (2 - 1) × 7 + 1 = 8. Positions past the end of the list become "0", while an
                // empty string that was given stays empty.
                bound << values.value((n - 1) * 7 + k, QStringLiteral("0"));
            }
        }
        QStringList marks;
        for (int i = 0; i < columns.size(); ++i)
            marks << QStringLiteral("?");
        // Column names cannot be bound, so they go into the text; the values go through the
        // placeholders.
        m_app->database.exec(QStringLiteral("INSERT INTO Combinada (%1) VALUES (%2)")
                                 .arg(columns.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                             bound);
    }
    // Collects the headings the user reads, which differ from the database names given by
    // columnNames().
    QStringList titles(const PagedTableModel& m) {
        QStringList t;
        for (int c = 0; c < m.columnCount(); ++c)
            t << m.headerData(c, Qt::Horizontal).toString();
        return t;
    }
    // Makes the cell current and calls the handler directly, so no mouse event or visible window
    // is needed.
    void click(TFormaTablaComb& w, int row, int column) {
        const QModelIndex index = w.Tabla->index(row, column);
        w.DBGrid1->setCurrentIndex(index);
        w.DBGrid1CellClick(index);
    }

private slots:
    void init() {
        m_app = std::make_unique<TestAppContext>(3);
        for (int n = 1; n <= 3; ++n)
            model().ArrayConfig[static_cast<std::size_t>(n)].Titulo =
                QStringLiteral("Horno %1").arg(n);
        // Needs the context above, whose database it opens. The tests rely on Combinada starting
        // empty, since they compare row counts exactly.
        openTemplateCopy(m_app->database, m_dir.path());
    }
    void cleanup() { m_app.reset(); }

    void theChooserEditsAWorkingCopy() {
        model().Avanzadas1[2].PCheckAl2 = false; // instrument 2 does not read alarm 2
        // Chosen for the table although instrument 2 does not read it. The chooser must show the
        // box cleared and disabled, and accepting must remove the flag.
        model().Gcombinada[2].Alarma2T = true;
        model().Avanzadas1[2].NombreSP = QStringLiteral("Consigna");
        TFormaEleccInst chooser(model());
        chooser.setTitles({"Horno 1", "Horno 2", "Horno 3"});
        chooser.show();
        QCOMPARE(chooser.InstrumentoMostrado, 1);
        QCOMPARE(chooser.GroupBox5->title(), QStringLiteral("Horno 1:"));
        QVERIFY(chooser.Boxes[0]->isChecked()); // measured value on by default
        chooser.ListBox1->setCurrentRow(1);
        // Box 1 is the set point and takes its caption from the instrument's own name for it. Box
        // 0 is the measured value and box 4 is alarm 2.
        QCOMPARE(chooser.Boxes[1]->text(), QStringLiteral("Consigna"));
        QVERIFY(!chooser.Boxes[4]->isEnabled());
        QVERIFY(!chooser.Boxes[4]->isChecked());
        chooser.Boxes[1]->setChecked(true); // set point of instrument 2
        // Leaving instrument 2 must keep its edit in the working copy only, so that the cancel
        // below has changes on two instruments to drop.
        chooser.ListBox1->setCurrentRow(0);
        chooser.Boxes[0]->setChecked(false); // no measured value of instrument 1
        chooser.BitBtn2->click();            // cancelled: nothing changes
        QVERIFY(!model().Gcombinada[2].SetPointT);
        QVERIFY(model().Gcombinada[1].ValorMedidoT);
        chooser.show(); // reopened: the boxes show the flags as they were
        QVERIFY(chooser.Boxes[0]->isChecked());
        chooser.ListBox1->setCurrentRow(1);
        QVERIFY(!chooser.Boxes[1]->isChecked());
        chooser.Boxes[1]->setChecked(true);
        // Accepts while instrument 2 is still shown, so the boxes on screen must be stored too,
        // not just those of instruments already left.
        chooser.BotonVer->click();
        QCOMPARE(chooser.result(), int(QDialog::Accepted));
        QVERIFY(model().Gcombinada[2].SetPointT);
        QVERIFY(!model().Gcombinada[2].Alarma2T); // not read, so not kept
    }

    void columnsComeByValueKindThenInstrument() {
        model().Gcombinada[3].SetPointT = true;
        model().Gcombinada[1].Alarma4T = true;
        model().Gcombinada[2].ValorMedidoT = false;
        TFormaTablaComb w(m_app->context);
        // All measured values come first, then set points, then alarms. Grouped by instrument,
        // AL4(Ins1) would stand before V_medido(Ins3). Instrument 2 has no column because its only
        // default value was switched off.
        QCOMPARE(w.Tabla->columnNames(), (QStringList{"Id", "Fecha", "Hora", "V_medido(Ins1)",
                                                      "V_medido(Ins3)", "SP(Ins3)", "AL4(Ins1)"}));
        QCOMPARE(titles(*w.Tabla).at(3), QStringLiteral("Valor Actual(Horno 1)"));
        QCOMPARE(titles(*w.Tabla).at(5),
                 model().Avanzadas1[3].NombreSP + QStringLiteral("(Horno 3)"));
        for (int n = 1; n <= 3; ++n)
            model().Gcombinada[static_cast<std::size_t>(n)] = TGcombinada{};
        // ValorMedidoT is cleared in its own pass, so that no instrument has any value left to
        // show.
        for (int n = 1; n <= 3; ++n)
            model().Gcombinada[static_cast<std::size_t>(n)].ValorMedidoT = false;
        // A second window is built because the flags are read when the table is set up.
        TFormaTablaComb bare(m_app->context);
        QCOMPARE(bare.Tabla->columnNames(), (QStringList{"Id", "Fecha", "Hora"}));
    }

    void filterAndOrderFollowTheClickedCell() {
        // The measured values 25, 100, 25 and 7 contain a repeat for the filter and an order that
        // differs between numbers and text.
        addRow("05/01/2024", "10:00:00", {"25"});
        addRow("05/01/2024", "10:00:05", {"100"});
        addRow("06/01/2024", "10:00:10", {"25"});
        addRow("06/01/2024", "10:00:15", {"7"});
        TFormaTablaComb w(m_app->context);
        QVERIFY(!w.BotonFiltro->isEnabled() && !w.BotonOrden->isEnabled());
        // Column 3 is the first value column, after Id, Fecha and Hora.
        click(w, 0, 3);
        QCOMPARE(w.Label1->text(), QStringLiteral("Valor Actual(Horno 1) = 25"));
        // The label shows the heading, while the database name is kept for the query.
        QCOMPARE(w.ColumnaElegida, QStringLiteral("V_medido(Ins1)"));
        QVERIFY(w.BotonFiltro->isEnabled() && w.BotonOrden->isEnabled());
        w.BotonFiltro->click();
        QCOMPARE(w.BotonFiltro->text(), QStringLiteral("Quitar filtro"));
        QCOMPARE(w.Tabla->rowCount(), 2);
        w.BotonFiltro->click();
        QCOMPARE(w.BotonFiltro->text(), QStringLiteral("Filtrar tabla"));
        QCOMPARE(w.Tabla->rowCount(), 4);
        // The clicked value is remembered after the filter is removed, so no new click on a cell
        // is needed.
        w.BotonFiltro->click(); // the same value again
        QCOMPARE(w.Tabla->rowCount(), 2);
        w.BotonOrden->click(); // drops the filter, keeps the caption
        QCOMPARE(w.Tabla->rowCount(), 4);
        QCOMPARE(w.BotonFiltro->text(), QStringLiteral("Quitar filtro"));
        // The order is numeric: 7, 25, 25, 100. Compared as text, "100" would come first and "7"
        // last.
        QCOMPARE(w.Tabla->index(0, 3).data().toString(), QStringLiteral("7"));
        QCOMPARE(w.Tabla->index(3, 3).data().toString(), QStringLiteral("100"));
        // The caption still reads "Quitar filtro", so this click takes the removing path. That
        // also drops the order, and the first row inserted is on top again.
        w.BotonFiltro->click(); // every row, unordered
        QCOMPARE(w.Tabla->index(0, 3).data().toString(), QStringLiteral("25"));
        // A date filters as a date.
        click(w, 3, 1);
        w.BotonFiltro->click();
        // The cell shows 06/01/2024 but the table holds the ISO form, so the filter has to convert
        // it to find the two rows of that day.
        QCOMPARE(w.Tabla->rowCount(), 2);
    }

    void newRowsArriveUnderTheFilterInForce() {
        addRow("05/01/2024", "10:00:00", {"25"});
        TFormaTablaComb w(m_app->context);
        click(w, 0, 3);
        w.BotonFiltro->click();
        addRow("05/01/2024", "10:00:05", {"25"});
        addRow("05/01/2024", "10:00:10", {"26"});
        // Of the two rows added since the filter was set, only the one with 25 may enter. The grid
        // then moves to the last row, index 1.
        w.RefrescarTabla();
        QCOMPARE(w.Tabla->rowCount(), 2);
        QCOMPARE(w.DBGrid1->currentIndex().row(), 1);
    }

    void deletesEveryRowAfterItsQuestion() {
        // Set before the window is built; the delete button is enabled only if the table is not
        // read-only.
        model().Config.TableReadOnly = false;
        addRow("05/01/2024", "10:00:00", {"25"});
        TFormaTablaComb w(m_app->context);
        QVERIFY(w.BotonBorrar->isEnabled());
        // Must exist before the click: it answers the question in place of a user, who would
        // otherwise be waited for. "No" has to leave the row alone.
        MessageBoxRecorder boxes(QMessageBox::No);
        w.BotonBorrar->click();
        QCOMPARE(boxes[0].title, AttentionTitle);
        QVERIFY(boxes[0].text.startsWith(QStringLiteral("ESTA OPERACION ELIMINARA")));
        QCOMPARE(w.Tabla->rowCount(), 1);
        boxes.setAnswer(QMessageBox::Yes);
        w.BotonBorrar->click();
        QCOMPARE(w.Tabla->rowCount(), 0);
        // After the deletion the window is back on the plain query, with no filter or order.
        QCOMPARE(w.sqlText(), QStringLiteral("Select * FROM COMBINADA"));
    }

    void exportWritesWhatTheGridShows() {
        addRow("05/01/2024", "10:00:00", {"25"});
        addRow("06/01/2024", "10:00:05", {"100"});
        addRow("07/01/2024", "10:00:10", {"25"});
        TFormaTablaComb w(m_app->context);
        click(w, 0, 3);
        w.BotonFiltro->click();
        const QString path = m_dir.filePath(QStringLiteral("comb.csv"));
        // Returns the number of rows written: the two with 25, not the three in the table.
        QCOMPARE(CsvExportDialog::writeTo(&w, m_app->database, *w.Tabla, path), 2);
        const QByteArray csv = readFile(path);
        // The first line carries the grid's headings, not the database column names.
        QVERIFY(csv.startsWith("Id,Fecha,Hora,Valor Actual(Horno 1)"));
        // Id 3 follows from the skipped second row, and the date is written as the grid shows it.
        // The two zeros are the measured values of instruments 2 and 3. The line breaks at both
        // ends prove that the row has no further columns.
        QVERIFY2(csv.contains("\r\n3,07/01/2024,10:00:10,25,0,0\r\n"), csv.constData());
        QVERIFY(!csv.contains("06/01/2024"));
        // A folder that cannot take the file: a message, nothing left.
        MessageBoxRecorder boxes;
        // The folder "none" does not exist, so the file cannot be opened; -1 tells this apart from
        // an export of zero rows.
        QCOMPARE(CsvExportDialog::writeTo(&w, m_app->database, *w.Tabla,
                                          m_dir.filePath(QStringLiteral("none/comb.csv"))),
                 -1);
        QCOMPARE(boxes.size(), 1);
    }

    void screenshots() {
        model().Gcombinada[2].SetPointT = true;
        // Forty rows five seconds apart. The first value runs from 20 to 26 and starts again, and
        // positions 7 and 8 are the measured value and set point of instrument 2.
        for (int i = 0; i < 40; ++i)
            addRow("05/01/2024", QTime(10, 0).addSecs(5 * i).toString(QStringLiteral("hh:mm:ss")),
                   {QString::number(20 + i % 7), "25.0", "", "", "", "", "",
                    QString::number(30 + i % 5), "30.0"});
        TFormaTablaComb w(m_app->context);
        w.show();
        click(w, 2, 3);
        // Lets pending layout and paint events run, so that the picture shows the finished window.
        QApplication::processEvents();
        QDir().mkpath(QStringLiteral("/tmp/shots"));
        QVERIFY(w.grab().save(QStringLiteral("/tmp/shots/forma_tabla_comb.png")));
        TFormaEleccInst chooser(model());
        chooser.setTitles({"Horno 1", "Horno 2", "Horno 3"});
        chooser.show();
        QApplication::processEvents();
        QVERIFY(chooser.grab().save(QStringLiteral("/tmp/shots/forma_elecc_inst.png")));
    }
};

QTEST_MAIN(TestFormaTablaComb)
#include "test_forma_tabla_comb.moc"
