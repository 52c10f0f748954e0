#include <QApplication>
#include <QTextStream>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Korvalis"));
    // The main window arrives with the application shell; until then say so instead of pretending.
    QTextStream(stderr) << QStringLiteral("Korvalis: главное окно программы ещё не создано; "
                                          "работа с базой данных — через korvalis-cli.\n");
    return 2;
}
