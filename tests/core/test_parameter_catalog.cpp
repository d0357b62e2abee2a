// The catalogues of the parameters and the readings against the records and
// the INI key tables built from them: no member named twice, every member
// named has its key, and no two keys of one section fold to the same name.
#include "config/config_keys.h"
#include "instruments/parameter_catalog.h"
#include "instruments/reading_catalog.h"

#include <QSet>
#include <QTest>

#include <variant>
#include <vector>

class TestParameterCatalog : public QObject {
    Q_OBJECT

private slots:
    void parametersNameDistinctMembers();
    void readingsNameDistinctMembers();
    void everyCatalogueMemberHasItsKey();
    void keysOfOneSectionAreDistinct();
};

namespace {

using ConfigKeys::Key;

// The rows that name the same member, by key ("ABA1/ABA2").
template <typename M, typename Row, std::size_t N>
QStringList sharedMembers(const std::array<Row, N>& rows, M Row::*member) {
    QStringList shared;
    for (std::size_t i = 0; i < N; ++i)
        for (std::size_t j = i + 1; j < N; ++j) {
            const M a = rows[i].*member;
            if (a && a == rows[j].*member)
                shared << QStringLiteral("%1/%2").arg(QLatin1String(rows[i].key),
                                                      QLatin1String(rows[j].key));
        }
    return shared;
}

// The key under which the table stores member, or empty.
template <typename R, std::size_t N, typename M>
QString keyOf(const std::array<Key<R>, N>& keys, M R::*member) {
    for (const Key<R>& k : keys) {
        const auto* field = std::get_if<M R::*>(&k.field);
        if (field && *field == member) return QLatin1String(k.name);
    }
    return {};
}

template <typename R, std::size_t N>
void addNames(QStringList& names, const std::array<Key<R>, N>& keys) {
    for (const Key<R>& k : keys)
        names << QLatin1String(k.name);
}

} // namespace

void TestParameterCatalog::parametersNameDistinctMembers() {
    using P = ParameterCatalog::Parameter;
    const auto& rows = ParameterCatalog::Parameters;
    QCOMPARE(sharedMembers(rows, &P::reg), QStringList());
    QCOMPARE(sharedMembers(rows, &P::name), QStringList());
    QCOMPARE(sharedMembers(rows, &P::scaled), QStringList());
    QCOMPARE(sharedMembers(rows, &P::enabled), QStringList());
    for (int i = 0; i < ParameterCatalog::Count; ++i) {
        // Every parameter is found by its own key, whatever its case.
        const QString key = ParameterCatalog::keyOf(i);
        QCOMPARE(ParameterCatalog::indexOf(key.toLower()), i);
    }
}

void TestParameterCatalog::readingsNameDistinctMembers() {
    using R = ReadingCatalog::Reading;
    const auto& rows = ReadingCatalog::Readings;
    QCOMPARE(sharedMembers(rows, &R::reg), QStringList());
    QCOMPARE(sharedMembers(rows, &R::read), QStringList());
    QCOMPARE(sharedMembers(rows, &R::name), QStringList());
    QCOMPARE(sharedMembers(rows, &R::panelColor), QStringList());
    QCOMPARE(sharedMembers(rows, &R::chartColor), QStringList());
    QCOMPARE(sharedMembers(rows, &R::chartShown), QStringList());
    QCOMPARE(sharedMembers(rows, &R::inTable), QStringList());
    QCOMPARE(sharedMembers(rows, &R::inChart), QStringList());
    QCOMPARE(sharedMembers(rows, &R::combinedColor), QStringList());
    QCOMPARE(sharedMembers(rows, &R::text), QStringList());
}

// The key tables are built from the catalogues: each member a catalogue names
// is stored under the key the catalogue gives it.
void TestParameterCatalog::everyCatalogueMemberHasItsKey() {
    using namespace ConfigKeys;
    for (const ParameterCatalog::Parameter& p : ParameterCatalog::Parameters) {
        QCOMPARE(keyOf(Avanzadas2Keys, p.reg), QLatin1String(p.regKey));
        QCOMPARE(keyOf(Avanzadas2Keys, p.name), QLatin1String(p.nameKey));
        QCOMPARE(keyOf(Avanzadas2Keys, p.enabled), QLatin1String(p.enabledKey));
        if (p.scaled) QCOMPARE(keyOf(Avanzadas2Keys, p.scaled), QLatin1String(p.scaledKey));
    }
    for (const ReadingCatalog::Reading& r : ReadingCatalog::Readings) {
        QCOMPARE(keyOf(GindividualKeys, r.chartColor), QLatin1String(r.chartColorKey));
        QCOMPARE(keyOf(GindividualKeys, r.chartShown), QLatin1String(r.chartShownKey));
        QCOMPARE(keyOf(GcombinadaKeys, r.inTable), QLatin1String(r.inTableKey));
        QCOMPARE(keyOf(GcombinadaKeys, r.inChart), QLatin1String(r.inChartKey));
        QCOMPARE(keyOf(GcombinadaKeys, r.combinedColor), QLatin1String(r.combinedColorKey));
        // The panel's settings of the reading are stored too.
        QVERIFY(!keyOf(Avanzadas1Keys, r.reg).isEmpty());
        QVERIFY(!keyOf(Avanzadas1Keys, r.read).isEmpty());
        QVERIFY(!keyOf(Avanzadas1Keys, r.name).isEmpty());
        QVERIFY(!keyOf(Avanzadas1Keys, r.panelColor).isEmpty());
    }
}

// Keys are matched without regard to case; two tables sharing a section must
// never store two members under one key.
void TestParameterCatalog::keysOfOneSectionAreDistinct() {
    using namespace ConfigKeys;
    QStringList instrument;
    addNames(instrument, ArrayConfigKeys);
    addNames(instrument, Avanzadas1Keys);
    addNames(instrument, Avanzadas2Keys);
    addNames(instrument, GindividualKeys);
    QStringList chart;
    addNames(chart, GcombinadaKeys);
    for (const QStringList& section : {instrument, chart}) {
        QSet<QString> seen;
        QStringList twice;
        for (const QString& k : section) {
            if (seen.contains(k.toLower())) twice << k;
            seen.insert(k.toLower());
        }
        QCOMPARE(twice, QStringList());
    }
}

QTEST_GUILESS_MAIN(TestParameterCatalog)
#include "test_parameter_catalog.moc"
