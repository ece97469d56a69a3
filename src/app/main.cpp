// The windowed program's entry point.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow w;
    w.setWindowTitle("Orvex Tarnwell");
    w.show();
    return app.exec();
}
