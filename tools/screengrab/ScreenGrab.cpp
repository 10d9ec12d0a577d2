// Saves the whole X root window of $DISPLAY (every window on it, as the
// server has them) as a PNG file, so tests and people can look at what
// windows under Xvfb show.
// Usage: screengrab OUT.png
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT.png\n", argv[0]);
        return 2;
    }
    // The root window belongs to the X server: only the xcb platform sees it.
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    QScreen* pScreen = QGuiApplication::primaryScreen();
    if (!pScreen) {
        std::fprintf(stderr, "screengrab: no screen on DISPLAY\n");
        return 1;
    }
    const QPixmap pixmap = pScreen->grabWindow(0);
    if (pixmap.isNull() || !pixmap.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "screengrab: cannot grab the root window into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
