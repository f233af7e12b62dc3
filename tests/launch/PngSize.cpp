// Prints the pixel size of each picture as "WIDTHxHEIGHT" on a line of its own, or "none" when
// it cannot be read, so that the launch-mode cases check sizes without pixel goldens.
#include <QGuiApplication>
#include <QImageReader>

#include <cstdio>

int main(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i) {
        QImageReader reader(QString::fromLocal8Bit(argv[i]));
        const QSize size = reader.canRead() ? reader.size() : QSize();
        if (size.isValid()) {
            std::printf("%dx%d\n", size.width(), size.height());
        } else {
            std::printf("none\n");
        }
    }
    return 0;
}
