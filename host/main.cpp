#include <QApplication>
#include <QMainWindow>

int main(int argc, char **argv)
{
    QApplication lApp(argc, argv);
    QMainWindow lWindow;
    lWindow.setWindowTitle("zentrive");
    lWindow.show();
    return lApp.exec();
}
