// Prints how many pixels of the X screen named by DISPLAY have the colour given as RRGGBB, so
// that a launch case sees what a window shows without a picture golden.
#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <cstdio>

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: tarvik_screen_colour RRGGBB\n");
        return 2;
    }
    const QColor wanted(QStringLiteral("#") + QString::fromLatin1(argv[1]));
    const QImage screen =
        app.primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
    long long count = 0;
    for (int y = 0; y < screen.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(screen.constScanLine(y));
        for (int x = 0; x < screen.width(); ++x) {
            count += (line[x] & 0xffffff) == (wanted.rgb() & 0xffffff) ? 1 : 0;
        }
    }
    std::printf("%lld\n", count);
    return 0;
}
