// The least a Qt program does to show a window: a QApplication, one widget of
// the main window's size, and a line on stderr after its first paint (the
// reference of the start-up benchmark).
#include <QApplication>
#include <QPainter>
#include <QWidget>
#include <cstdio>

namespace {

class CEmptyWindow : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(237, 237, 237));
        if (!m_bPainted) {
            m_bPainted = true;
            std::fprintf(stderr, "first paint\n");
            std::fflush(stderr);
        }
    }

private:
    bool m_bPainted = false;
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    CEmptyWindow window;
    window.resize(1000, 720);
    window.show();
    return app.exec();
}
