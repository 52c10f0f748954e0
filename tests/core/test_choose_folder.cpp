#include "QtPrinters.h"
#include "ScriptedPrompter.h"
#include "TempDir.h"

#include <QDir>

namespace {

// Remembers where the folder dialog was asked to start.
class StartRecorder : public testing_support::ScriptedPrompter {
public:
    QStringList starts;
    std::optional<QString> chooseFolder(const QString& title, const QString& start) override
    {
        starts.append(start);
        return ScriptedPrompter::chooseFolder(title, start);
    }
};

} // namespace

class ChooseFolderTest : public testing_support::TempDirTest {};

TEST_F(ChooseFolderTest, StartsAtTheRememberedFolderOnlyWhenItExists)
{
    StartRecorder p;
    p.fileAnswers = {path(QStringLiteral("chosen")), QVariant()};
    EXPECT_EQ(core::chooseFolder(p, QStringLiteral("Выберите папку"), dir_.path()), path(QStringLiteral("chosen")));
    EXPECT_FALSE(core::chooseFolder(p, QStringLiteral("Выберите папку"), path(QStringLiteral("gone"))).has_value());
    EXPECT_EQ(p.starts, (QStringList{dir_.path(), QString()}));
}
