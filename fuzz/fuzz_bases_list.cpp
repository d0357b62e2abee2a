// The recent-database list Bases.lst, any content: line 1 is always
// "<Mas archivos>", no item is blank, and the list written and read again is
// the same list.

#include "fuzz_support.h"
#include "storage/bases_list.h"

#include <QFile>

namespace {

QString listPath() {
    static const QString path = basesListPath(fuzz::scratch().path());
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = listPath();
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) fuzz::fail("scratch file", path);
        file.write(fuzz::bytes(data, size));
    }
    QStringList items = readBasesList(path);
    fuzz::check(!items.isEmpty() && items.first() == MoreFilesEntry, "line 1 is not <Mas archivos>");
    for (const QString& item : items)
        fuzz::check(!item.trimmed().isEmpty(), "a blank item");
    fuzz::check(writeBasesList(path, items), "the list cannot be written");
    const QStringList again = readBasesList(path);
    fuzz::check(again == items, "the list does not read back as written", items.join(u'|'));

    // Adding a path never duplicates one already there, in any letter case.
    const QString added = QStringLiteral("/x/MVdatos/") + items.last();
    const qsizetype before = items.size();
    const bool appended = addRecent(items, added);
    fuzz::check(items.size() == before + (appended ? 1 : 0), "addRecent's count");
    if (appended) fuzz::check(!addRecent(items, added.toLower()), "a path added twice");
    return 0;
}
