// A bare Qt window of a given size: what the editor's weight and start are measured against.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(argc > 2 ? QString(argv[1]).toInt() : 1000,
                  argc > 2 ? QString(argv[2]).toInt() : 700);
    window.show();
    return QApplication::exec();
}
