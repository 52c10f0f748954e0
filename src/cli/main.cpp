#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("korvalis-cli"));
    QTextStream(stderr) << QStringLiteral("korvalis-cli: команды ещё не добавлены\n");
    return 2;
}
