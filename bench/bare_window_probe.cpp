// The yardstick for the program's start-up and idle memory: a bare Qt window
// of the main window's size that links Qt Widgets alone. It quits once it has
// been shown and painted, or with --stay keeps running (to read its memory).
//   hyperfine -w 3 build/bin/bench_bare_window_probe build/bin/bench_startup_probe_gui

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace {

class FirstPaint : public QObject {
public:
    FirstPaint(QElapsedTimer& clock, bool stay) : m_clock(clock), m_stay(stay) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            std::fprintf(stderr, "main() to first paint: %.1f ms\n", double(m_clock.nsecsElapsed()) / 1e6);
            if (!m_stay)
                QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return false;
    }

private:
    QElapsedTimer& m_clock;
    bool m_stay;
    bool m_seen = false;
};

} // namespace

int main(int argc, char** argv)
{
    QElapsedTimer clock;
    clock.start();
    QApplication app(argc, argv);
    QWidget window;
    window.setFixedSize(512, 363);
    FirstPaint probe(clock, app.arguments().contains(QStringLiteral("--stay")));
    window.installEventFilter(&probe);
    window.show();
    return QApplication::exec();
}
