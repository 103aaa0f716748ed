// A store that cannot be opened at start: a damaged file is set aside only when the person chooses so,
// kept as it was beside the new store; other failures offer no such choice.

#include "Sorvel/app/StoreRecovery.h"
#include "Sorvel/model/PersistenceManager.h"
#include "Sorvel/model/Store.h"
#include "Sorvel/model/StoreError.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <SQLiteCpp/Database.h>

using namespace sorvel;
using sorvel::app::StoreChoice;

namespace {

QByteArray junk() { return QByteArray(8192, 'x'); }

void write(const QString& path, const QByteArray& bytes)
{
    QFile file{path};
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

TEST(StoreRecovery, ADamagedStoreIsSetAsideOnlyWhenChosen)
{
    struct Case {
        const char* what;
        StoreChoice choice;
        bool opened;
    };
    for (const Case c : {Case{"quit", StoreChoice::Quit, false}, Case{"set aside", StoreChoice::SetAside, true}}) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Sorvel.sqlite"));
        write(path, junk());
        int asked = 0;
        const auto store = app::openStore(path, [&](const model::StoreError& e, bool canSetAside) {
            ++asked;
            EXPECT_EQ(e.reason(), model::StoreError::Reason::Damaged);
            EXPECT_TRUE(canSetAside);
            return c.choice;
        });
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(store != nullptr, c.opened);
        const QStringList aside = QDir{dir.path()}.entryList({QStringLiteral("Sorvel.sqlite.damaged-*")}, QDir::Files, QDir::Name);
        if (!c.opened) {
            EXPECT_TRUE(aside.isEmpty());
            QFile kept{path};
            ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
            EXPECT_EQ(kept.readAll(), junk()) << "the file stays as it was";
            continue;
        }
        // The old file is kept beside the new store, which is a working one.
        ASSERT_EQ(aside.size(), 1) << aside.join(' ').toStdString();
        QFile kept{dir.filePath(aside.front())};
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), junk());
        EXPECT_NO_THROW(store->store().database().exec("SELECT count(*) FROM tracks"));
    }
}

TEST(StoreRecovery, AStoreThatIsNotDamagedOffersNoNewFile)
{
    QTemporaryDir dir;
    // A folder where the file should be: a new file would not help.
    ASSERT_TRUE(QDir{dir.path()}.mkdir(QStringLiteral("Sorvel.sqlite")));
    bool offered = true;
    const auto store = app::openStore(dir.filePath(QStringLiteral("Sorvel.sqlite")), [&](const model::StoreError&, bool canSetAside) {
        offered = canSetAside;
        return StoreChoice::SetAside;
    });
    EXPECT_FALSE(offered);
    EXPECT_EQ(store, nullptr);
    EXPECT_TRUE(QDir{dir.path()}.entryList({QStringLiteral("*.damaged-*")}).isEmpty());
}
